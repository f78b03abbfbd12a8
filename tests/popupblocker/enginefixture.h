/*
 * The fixture puts together what an engine test needs: an X display, the helper that opens
 * windows, a connection to the window system and an engine with its own data folder. A test calls
 * startDisplay first, then makeEngine and startEngine, and opens windows with open. Results of
 * other processes arrive with a delay, so most questions here are polled through QTest::qWaitFor,
 * which also keeps the event loop running. The sounds the engine asks for are collected in heard.
 */
#pragma once

#include "popupengine.h"
#include "sound.h"
#include "testdisplay.h"
#include "testwindowsprocess.h"
#include "xcbwindowsystem.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Records the sounds asked for.
class HeardSounds : public SoundPlayer
{
public:
    explicit HeardSounds(QStringList *heard) : m_heard(heard) {}
    void play(const QString &file) override { m_heard->append(file); }
    // Recorded sounds take no time, so the engine is told that nothing is playing, whatever it
    // asked for before.
    bool isPlaying() const override { return false; }
    void beep() override { m_heard->append(QStringLiteral("<beep>")); }

private:
    QStringList *m_heard;
};

// An X display with a window manager, the testwindows helper and an engine over a fresh
// data folder.
class EngineFixture
{
public:
    static constexpr const char *KillSound = "/sounds/THUNDER.WAV";

    // Without a window manager there may be no client list, a case that listed and open allow for.
    bool startDisplay(bool windowManager = true)
    {
        TestDisplay::Options options;
        options.windowManager = windowManager;
        if (!display.start(options)) {
            qWarning("%s", qPrintable(display.errorString()));
            return false;
        }
        return startDisplayHelpers();
    }

    // The helper and our connection, on a display already started.
    bool startDisplayHelpers()
    {
        // Both the helper and the connection need the display to be running already. The helper's
        // start returns only after it has reported "ready" or the wait has run out.
        helper = std::make_unique<TestWindowsProcess>();
        windows = std::make_unique<XcbWindowSystem>();
        return helper->start() && windows->isConnected();
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        // A failing QVERIFY marks the test as failed but returns from this method only, not from
        // the test that called it.
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray readFile(const QString &name) const
    {
        QFile f(dir.filePath(name));
        // The marker text tells a file that cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Needs startDisplay to have succeeded, because it dereferences windows. The settings file is
    // written before the engine that gets its path is made, so KillSound is in place from the
    // start.
    PopupEngine &makeEngine()
    {
        writeFile(QStringLiteral("swatwing.ini"),
                  QByteArray("[AppEvents]\r\nPopUpAnihilation=") + KillSound + "\r\n");
        Sound::setPlayer(std::make_unique<HeardSounds>(&heard));
        engine = std::make_unique<PopupEngine>(*windows, dir.path(),
                                               dir.filePath(QStringLiteral("swatwing.ini")));
        return *engine;
    }

    // Starts the engine and waits until it scans and checks.
    bool startEngine()
    {
        engine->start();
        return QTest::qWaitFor([&] { return engine->trayState() == 2; }, TestWindowsWaitMs);
    }

    bool listed(quint32 handle)
    {
        return QTest::qWaitFor(
            [&] {
                const auto clients = windows->clientList();
                // No client list at all counts as listed, since without one there is nothing to
                // wait for.
                return !clients || clients->contains(handle);
            },
            TestWindowsWaitMs);
    }

    quint32 open(const QString &id, const QString &cls, const QString &title,
                 const QString &size = QStringLiteral("400x300"),
                 const QString &type = QStringLiteral("normal"))
    {
        // The helper has reported the window as mapped once this returns a handle. The window
        // manager may list it later, hence the second wait below.
        const quint32 handle = helper->open(id, cls, title, size, type);
        // A window the running engine closes at once may leave the client list before it is
        // seen there.
        const auto listedOrClosed = [&] {
            const auto clients = windows->clientList();
            return !clients || clients->contains(handle) ||
                   !helper->linesStartingWith(QStringLiteral("close ") + id).isEmpty();
        };
        // What a failure names: the helper's word, and whether a window manager still runs.
        const auto managedCount = [this] {
            const auto clients = windows->clientList();
            // -1 stands for no client list, which differs from a list with no windows in it.
            return clients ? int(clients->size()) : -1;
        };
        if (!handle) {
            qWarning("window %s was not mapped (managed windows: %d); the helper said: %s",
                     qPrintable(id), managedCount(),
                     qPrintable(helper->lines().join(QLatin1String(" | "))));
            return 0;
        }
        if (!QTest::qWaitFor(listedOrClosed, TestWindowsWaitMs)) {
            qWarning("window %s (%x) is not among the %d managed windows", qPrintable(id), handle,
                     managedCount());
            return 0;
        }
        return handle;
    }

    // Whether a window shows the text now.
    bool shows(const QString &text) const
    {
        // Looks once and does not wait, so it suits checks that a text is absent. detected below
        // polls it until the text appears.
        const QList<DetectedEntry> &entries = engine->detected().entries();
        return std::any_of(entries.cbegin(), entries.cend(),
                           [&](const DetectedEntry &entry) { return entry.text == text; });
    }

    bool detected(const QString &text)
    {
        return QTest::qWaitFor([&] { return shows(text); }, TestWindowsWaitMs);
    }

    static bool xdotool(const QStringList &arguments)
    {
        // Blocks until xdotool ends. A program that cannot be started gives a negative result and
        // so counts as failure.
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    }

    ~EngineFixture()
    {
        // The order matters: the engine holds a reference to windows and goes first. The sound
        // player points to heard, so it is taken out while that list still exists.
        if (engine)
            engine->stop();
        engine.reset();
        Sound::setPlayer({});
        helper.reset();
        windows.reset();
    }

    // Declared first and so destroyed last, after everything that talks to it.
    TestDisplay display;
    QTemporaryDir dir;
    std::unique_ptr<TestWindowsProcess> helper;
    std::unique_ptr<XcbWindowSystem> windows;
    std::unique_ptr<PopupEngine> engine;
    QStringList heard;
};
