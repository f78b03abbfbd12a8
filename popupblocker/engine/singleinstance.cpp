#include "singleinstance.h"

#include "sound.h"
#include "swatwingcommandline.h"
#include "swatwingsettings.h"

#include <QFileInfo>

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
    const QFileInfo lockFile(m_settings.lockFile());
    DataFolder::Lock lock =
        DataFolder::lock(lockFile.path(), lockFile.completeBaseName(), {m_settings.settingsFile()});
    switch (lock.state) {
    case DataFolder::Lock::State::Held:
        m_lock = std::move(lock.file);
        m_settings.writeForceShow(NoRequest);
        return Start::Run;
    case DataFolder::Lock::State::InUse:
        Sound::beep();
        m_settings.writeForceShow(ShowRequest);
        return Start::SecondStart;
    case DataFolder::Lock::State::Failed:
        break;
    }
    m_problem = lock.problem;
    return Start::Refused;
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
