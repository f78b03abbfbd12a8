#pragma once

#include <QProcess>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>
#include <memory>
#include <vector>

// A busy machine: one process per core spinning, for as long as this object lives and at most
// `seconds`, so that a test killed on the way leaves none behind.
class CpuBurners
{
public:
    explicit CpuBurners(int seconds)
    {
        for (int core = 0; core < QThread::idealThreadCount(); ++core) {
            auto burner = std::make_unique<QProcess>();
            burner->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
            burner->start(QStringLiteral("timeout"),
                          {QString::number(seconds), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("while :; do :; done")});
            burner->waitForStarted(10000);
            m_burners.push_back(std::move(burner));
        }
    }

    ~CpuBurners()
    {
        for (const auto &burner : m_burners) {
            burner->terminate();
            if (!burner->waitForFinished(10000))
                burner->kill();
        }
    }

    CpuBurners(const CpuBurners &) = delete;
    CpuBurners &operator=(const CpuBurners &) = delete;

    bool running() const
    {
        for (const auto &burner : m_burners) {
            if (burner->state() != QProcess::Running)
                return false;
        }
        return !m_burners.empty();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_burners;
};
