#include "singleinstance.h"

#include "sound.h"
#include "swatwingcommandline.h"
#include "swatwingsettings.h"

namespace {

constexpr qint16 NoRequest = 0;
constexpr qint16 ShowRequest = 1;
constexpr qint16 EndRequest = 2;

} // namespace

SingleInstance::SingleInstance(const SwatwingSettings &settings) : m_settings(settings) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::begin(const SwatwingCommandLine &line)
{
    if (line.isForceClose()) {
        m_settings.writeForceShow(EndRequest);
        return Start::ForceClose;
    }
    m_lock = std::make_unique<QLockFile>(m_settings.lockFile());
    // A lock left by a copy that died is taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        Sound::beep();
        m_settings.writeForceShow(ShowRequest);
        return Start::SecondStart;
    }
    m_settings.writeForceShow(NoRequest);
    return Start::Run;
}

SingleInstance::Requests SingleInstance::poll(const SwatwingSettings &settings, bool trayIconShown)
{
    Requests requests;
    if (trayIconShown)
        return requests;
    if (settings.readForceShow() == ShowRequest) {
        settings.writeForceShow(NoRequest);
        requests.show = true;
    }
    if (settings.readForceShow() == EndRequest) {
        settings.writeForceShow(NoRequest);
        requests.end = true;
    }
    return requests;
}
