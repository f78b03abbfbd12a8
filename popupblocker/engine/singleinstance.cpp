/*
 * Decides at the start whether this copy runs, and passes requests between copies through the
 * ForceShow value of the settings file. begin comes first: it takes the lock, which m_lock then
 * keeps for the life of this object, or leaves a request. The running copy picks requests up by
 * calling poll repeatedly.
 */
#include "singleinstance.h"

#include "sound.h"
#include "swatwingcommandline.h"
#include "swatwingsettings.h"

#include <QFileInfo>

SingleInstance::SingleInstance(const SwatwingSettings &settings) : m_settings(settings) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::begin(const SwatwingCommandLine &line)
{
    // Needs no lock: the request is written whether or not a copy runs.
    if (line.isForceClose()) {
        m_settings.writeForceShow(SwatwingSettings::EndRequest);
        return Start::ForceClose;
    }
    const QFileInfo lockFile(m_settings.lockFile());
    DataFolder::Lock lock =
        DataFolder::lock(lockFile.path(), lockFile.completeBaseName(), m_settings.keptFiles());
    switch (lock.state) {
    case DataFolder::Lock::State::Held:
        m_lock = std::move(lock.file);
        // Drops a request left while no copy ran, such as an end request, which the first poll
        // would otherwise obey.
        m_settings.writeForceShow(SwatwingSettings::NoRequest);
        return Start::Run;
    case DataFolder::Lock::State::InUse:
        Sound::beep();
        m_settings.writeForceShow(SwatwingSettings::ShowRequest);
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
    // Read and cleared in one step: a request a later start leaves meanwhile waits for the next
    // poll.
    const qint16 request = settings.takeForceShow();
    // ForceShow holds one number, so at most one of the two is set; a number other than these sets
    // neither.
    requests.show = request == SwatwingSettings::ShowRequest;
    requests.end = request == SwatwingSettings::EndRequest;
    return requests;
}
