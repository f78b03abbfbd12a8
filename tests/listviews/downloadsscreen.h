#pragma once

// The downloads list of a real download manager, shown in the stand-in window on the
// offscreen platform, with downloads brought into every status over the scripted HTTP peer.

#include "../downloads/downloadfixture.h"
#include "listmodel.h"
#include "mainlistview.h"
#include "mainwindowstub.h"
#include "screenshotpath.h"

#include <QHeaderView>
#include <QMap>

#include <vector>

inline QByteArray okHead(qint64 length)
{
    return "HTTP/1.0 200 OK\r\nServer: Scripted 1.0\r\nContent-Length: " +
           QByteArray::number(length) + "\r\n\r\n";
}

struct DownloadsScreen
{
    static constexpr qint64 FileSize = 1000;

    // Every status, in arrival order (the rows while unsorted). "connecting" is made last and
    // holds status 0 only until the event loop runs again.
    static QStringList statusNames()
    {
        return {"connecting.bin", "push.bin", "handshake.bin", "live.bin",     "queued.bin",
                "busy.bin",       "done.bin", "stuck.bin",     "aborted.bin",  "timedout.bin",
                "gone.bin",       "cut.bin",  "rejected.bin",  "noresume.bin", "queued2.bin"};
    }

    // All columns visible, so that every header can be clicked.
    explicit DownloadsScreen(bool showAllColumns = true)
    {
        // Waits and time-outs three times their length: a handshake holds for 45 s however
        // loaded the machine is, while a tick still comes every 3 s.
        TimeScale::setFactor(3);
        f.manager->InitializeDownloadStuff(false, false, 0, 2, 20, false);
        if (showAllColumns)
            globals().DownloadsWidths = QStringLiteral("86;90;55;77;58;58;60;104;50;80");
    }

    // The window after the settings are as the test wants them.
    void open()
    {
        window = std::make_unique<MainWindowStub>();
        window->setDownloads(*f.manager);
        window->showList(*f.manager);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    cDownloadManager &manager() const { return *f.manager; }
    ListModel &list() const { return *window->list(*f.manager); }
    MainListView &view() const { return window->mainList(); }

    // Where stuck.bin's download folder should have been made: a file stands there.
    QString blocker() const { return f.home.filePath(QStringLiteral("blocker")); }
    cDownload *byName(const QString &name) const
    {
        for (cDownload *d : f.manager->downloads())
            if (d->displayName() == name)
                return d;
        return nullptr;
    }
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < list().GetItemCount(); ++row) {
            const int position = f.manager->SortVal(row);
            if (position > 0 && f.manager->downloads().at(position - 1)->displayName() == name)
                return row;
        }
        return -1;
    }
    QString nameAt(int row) const
    {
        const int position = f.manager->SortVal(row);
        return position > 0 ? f.manager->downloads().at(position - 1)->displayName() : QString();
    }
    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < list().GetItemCount(); ++row)
            names.append(nameAt(row));
        return names;
    }

    // Selects the named downloads in the view and puts the focus on one of them.
    void select(const QStringList &names, const QString &focus = QString())
    {
        list().SetRowState(-1, 0);
        for (const QString &name : names)
            list().SetRowState(rowOf(name), ListControl::StateSelected);
        if (!focus.isEmpty()) {
            const int row = rowOf(focus);
            list().SetRowState(row, ListControl::StateFocused |
                                        (names.contains(focus) ? ListControl::StateSelected : 0));
        }
    }

    cDownloadServer sinkSource() const
    {
        cDownloadServer server = f.source(7, sink.port());
        return server;
    }

    // The next request to the scripted HTTP peer, kept open for the test.
    ScriptedPeer *nextPeer()
    {
        QByteArray request;
        auto peer = f.nextRequest(&request);
        if (!peer)
            return nullptr;
        peers.push_back(std::move(peer));
        return peers.back().get();
    }

    bool start(const QString &name)
    {
        cDownload *d = byName(name);
        if (!d)
            return false;
        f.manager->StartQueuedDownload(*d);
        return true;
    }

    // Brings a download to its status through the engine; false when it doesn't get there.
    bool reach(const QString &name, int status)
    {
        cDownload *d = byName(name);
        return d && QTest::qWaitFor([&] { return d->downStatus() == status; }, WaitMs);
    }

    void makeEveryStatus()
    {
        globals().TryPushes = true;
        const QByteArray body = pattern(FileSize);
        const QStringList withTempFiles = {"queued.bin",   "busy.bin",   "aborted.bin",
                                           "timedout.bin", "gone.bin",   "rejected.bin",
                                           "noresume.bin", "queued2.bin"};
        const QStringList onSink = {"connecting.bin", "timedout.bin", "rejected.bin",
                                    "noresume.bin"};
        for (const QString &name : statusNames()) {
            cDownloadServer source = onSink.contains(name) ? sinkSource() : f.source();
            source.dlsPushFlag = name == QLatin1String("push.bin");
            if (withTempFiles.contains(name)) {
                const QString temp = f.tempFile(body.left(500), QStringLiteral("77") + name);
                f.manager->AddDownloadFromLastSession(name.toUtf8(), temp, FileSize, {source});
            } else {
                f.manager->AddNewDownload(name.toUtf8(), FileSize, {source});
            }
        }
        QCOMPARE(f.manager->downloads().size(), statusNames().size());

        QVERIFY(start("push.bin"));
        QCOMPARE(byName("push.bin")->downStatus(), int(cDownload::StatusSentPush));

        QVERIFY(start("handshake.bin"));
        QVERIFY(nextPeer());
        QVERIFY(reach("handshake.bin", cDownload::StatusHandshaking));

        QVERIFY(start("live.bin"));
        ScriptedPeer *live = nextPeer();
        QVERIFY(live);
        live->send(okHead(FileSize) + body.left(100));
        QTRY_COMPARE_WITH_TIMEOUT(byName("live.bin")->downCurrentSize, 100, WaitMs);

        QVERIFY(start("busy.bin"));
        ScriptedPeer *busy = nextPeer();
        QVERIFY(busy);
        busy->send("HTTP/1.0 503 Busy\r\n\r\n");
        QVERIFY(reach("busy.bin", cDownload::StatusBusy));

        QVERIFY(start("done.bin"));
        ScriptedPeer *done = nextPeer();
        QVERIFY(done);
        done->send(okHead(FileSize) + body);
        QVERIFY(reach("done.bin", cDownload::StatusCompleted));

        // A download folder that can't be made: the finished file stays in the temp folder.
        const QString folder = globals().DownloadsDirectory;
        globals().DownloadsDirectory = blocker();
        writeFile(globals().DownloadsDirectory, "a file, not a folder");
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Corvalen: cannot move .*stuck\\.bin "
                                                            "into ") +
                                             QRegularExpression::escape(blocker() + u':')));
        QVERIFY(start("stuck.bin"));
        ScriptedPeer *stuck = nextPeer();
        QVERIFY(stuck);
        stuck->send(okHead(FileSize) + body);
        QVERIFY(reach("stuck.bin", cDownload::StatusCompleted));
        globals().DownloadsDirectory = folder;
        QVERIFY(byName("stuck.bin")->bCantMoveFile);

        f.manager->KillADownload(byName("aborted.bin")->downKey, 6, QStringLiteral("test"));
        QVERIFY(reach("aborted.bin", cDownload::StatusAborted));

        // The engine's own stops of an attempt under way: a connect time-out, a failure with
        // auto-retry on, a refused resume.
        QVERIFY(start("timedout.bin"));
        f.manager->KillADownload(byName("timedout.bin")->downKey, 0, QStringLiteral("test"));
        QVERIFY(reach("timedout.bin", cDownload::StatusTimedOut));
        f.manager->setAutoRetryFailed(true);
        QVERIFY(start("rejected.bin"));
        f.manager->KillADownload(byName("rejected.bin")->downKey, 1, QStringLiteral("test"));
        f.manager->setAutoRetryFailed(false);
        QVERIFY(reach("rejected.bin", cDownload::StatusRejected));
        QVERIFY(start("noresume.bin"));
        f.manager->KillADownload(byName("noresume.bin")->downKey, 4, QStringLiteral("test"));
        QVERIFY(reach("noresume.bin", cDownload::StatusNoResume));

        QVERIFY(start("gone.bin"));
        ScriptedPeer *gone = nextPeer();
        QVERIFY(gone);
        gone->send("HTTP/1.0 404 Not Found\r\n\r\n");
        QVERIFY(reach("gone.bin", cDownload::StatusNotShared));

        QVERIFY(start("cut.bin"));
        ScriptedPeer *cut = nextPeer();
        QVERIFY(cut);
        cut->send(okHead(FileSize) + body.left(200));
        QTRY_COMPARE_WITH_TIMEOUT(byName("cut.bin")->downCurrentSize, 200, WaitMs);
        cut->closeConnection();
        QVERIFY(reach("cut.bin", cDownload::StatusIncomplete));

        // Last, with no event loop after it: connecting.
        QVERIFY(start("connecting.bin"));
        QCOMPARE(byName("connecting.bin")->downStatus(), int(cDownload::StatusConnecting));
        QCOMPARE(byName("queued.bin")->downStatus(), int(cDownload::StatusQueued));
        QCOMPARE(byName("queued2.bin")->downStatus(), int(cDownload::StatusQueued));
    }

    DownloadFixture f;
    ScriptedServer sink; // takes connections and never answers
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    std::unique_ptr<MainWindowStub> window;
};
