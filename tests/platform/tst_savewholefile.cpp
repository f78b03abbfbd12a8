#include "chosts.h"
#include "globals.h"
#include "inifile.h"
#include "listfiles.h"
#include "logappender.h"
#include "readwholefile.h"
#include "savewholefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A save that must not fit under the limit, yet small enough to stay in the file's write
// buffer until the last moment: the case a full disk hits with the suite's small files.
constexpr rlim_t FileSizeLimit = 64;

const QByteArray OldText = "the file as it was before the save\n";

// Lowers this process's file size limit while it lives; writes past it fail with EFBIG instead
// of ending the process.
class FileSizeLimitInForce
{
public:
    FileSizeLimitInForce()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = FileSizeLimit;
        m_inForce = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimitInForce()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signalBefore);
    }
    bool inForce() const { return m_inForce; }

private:
    rlimit m_before{};
    void (*m_signalBefore)(int) = SIG_DFL;
    bool m_inForce = false;
};

// One saver of the suite: writes its file in the folder, and says whether it saved.
using Saver = std::function<bool(const QDir &folder)>;

bool saveSettings(const QDir &folder)
{
    IniFile ini;
    for (int i = 0; i < 20; ++i)
        ini.setValue(QStringLiteral("Network"), QStringLiteral("Key%1").arg(i),
                     QStringLiteral("value %1").arg(i));
    return ini.save(folder.filePath(QStringLiteral("corvalen.ini"))).saved();
}

bool saveHostCache(const QDir &folder)
{
    globals().ProgramFolder = folder.path();
    cHosts hosts;
    for (int i = 1; i <= 20; ++i)
        hosts.AddHostToCatcher(QStringLiteral("203.0.113.%1:6346").arg(i), 0, 0);
    return hosts.SaveHostsforNextSession();
}

bool saveBlackList(const QDir &folder)
{
    QList<TitleEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.append({QStringLiteral("Pop-up title %1").arg(i), true});
    return ListFiles::writeChecked(folder.filePath(QStringLiteral("popups.ini")), entries, true)
        .saved();
}

// Another user, whose links a group folder may hold.
constexpr uid_t OtherUser = 65534;

const QByteArray NewText = "the new text\n";

// What stands at a kept file's name when a program reads, saves or appends to it; the file it
// names, outside the folder, is the user's.
enum class InPlace
{
    OthersLink,
    OwnLink,
    Fifo,
    LinkToNothing
};

enum class Use
{
    Read,
    Save,
    Append
};

// A use of a FIFO that still waits for a partner after a while is let go: the FIFO is opened
// and closed at once, so that the use ends, and fails by its time, rather than hang the suite.
class FifoWatchdog
{
public:
    explicit FifoWatchdog(const QString &path)
        : m_thread([this, path = QFile::encodeName(path)] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::seconds(5), [this] { return m_done; }))
                  ::close(::open(path.constData(), O_RDWR | O_NONBLOCK));
          })
    {
    }
    ~FifoWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

// The kind of the name at path, without following it.
QString kindOf(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("link of %1").arg(status.st_uid);
    return S_ISFIFO(status.st_mode) ? QStringLiteral("FIFO") : QStringLiteral("other");
}

// The process's effective user and groups while it lives: a save made as that user, by a
// process that is root.
class RunningAs
{
public:
    RunningAs(uid_t user, gid_t group, const QList<gid_t> &memberOf)
    {
        m_groups.resize(::getgroups(0, nullptr));
        m_groups.resize(::getgroups(int(m_groups.size()), m_groups.data()));
        m_inForce = ::setgroups(size_t(memberOf.size()), memberOf.data()) == 0 &&
                    ::setegid(group) == 0 && ::seteuid(user) == 0;
    }
    ~RunningAs()
    {
        if (::seteuid(0) != 0 || ::setegid(0) != 0 ||
            ::setgroups(size_t(m_groups.size()), m_groups.data()) != 0)
            std::abort(); // the tests after it would run as another user
    }
    bool inForce() const { return m_inForce; }

private:
    QList<gid_t> m_groups;
    bool m_inForce = false;
};

} // namespace

Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(InPlace)
Q_DECLARE_METATYPE(Use)

class TestSaveWholeFile : public QObject
{
    Q_OBJECT

private slots:
    // A save that fails leaves the file it was to replace as it was, says so to its caller and
    // names the file and the reason in one line.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<Saver>("save");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("overSizeLimit"); // else the file's name is a folder's
        const struct
        {
            const char *name;
            Saver save;
            const char *fileName;
        } savers[] = {
            {"settings", saveSettings, "corvalen.ini"},
            {"host cache", saveHostCache, "hosts.txt"},
            {"black list", saveBlackList, "popups.ini"},
        };
        for (const auto &saver : savers) {
            for (const bool overSizeLimit : {true, false}) {
                QTest::addRow("%s, %s", saver.name,
                              overSizeLimit ? "over the file size limit" : "a folder in the way")
                    << saver.save << QString::fromLatin1(saver.fileName) << overSizeLimit;
            }
        }
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(Saver, save);
        QFETCH(QString, fileName);
        QFETCH(bool, overSizeLimit);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString path = folder.filePath(fileName);
        if (overSizeLimit) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QCOMPARE(old.write(OldText), OldText.size());
        } else {
            QVERIFY(folder.mkpath(fileName + QStringLiteral("/inside")));
        }
        const QString reason = overSizeLimit ? QStringLiteral("File too large") : ".+";
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^cannot save %1: %2$")
                                                 .arg(QRegularExpression::escape(path), reason)));

        std::optional<FileSizeLimitInForce> limit;
        if (overSizeLimit) {
            limit.emplace();
            QVERIFY(limit->inForce());
        }
        const bool saved = save(folder);
        limit.reset();

        QVERIFY(!saved);
        if (overSizeLimit) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), OldText);
        } else {
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside")));
        }
        // Nothing is left behind beside it.
        QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{fileName});
    }

    void namesInPlaceFollowTheirRules_data();
    void namesInPlaceFollowTheirRules();
    void replacedFileKeepsItsModeAndGroup_data();
    void replacedFileKeepsItsModeAndGroup();
};

void TestSaveWholeFile::namesInPlaceFollowTheirRules_data()
{
    QTest::addColumn<InPlace>("inPlace");
    QTest::addColumn<Use>("use");
    QTest::addColumn<QString>("failure"); // empty: done through the user's own link
    const struct
    {
        const char *name;
        InPlace inPlace;
        QString failure;
    } names[] = {
        {"another user's link", InPlace::OthersLink, QStringLiteral("a link made by another user")},
        {"the user's own link", InPlace::OwnLink, QString()},
        {"a FIFO", InPlace::Fifo, QStringLiteral("not a regular file")},
    };
    const struct
    {
        const char *name;
        Use use;
    } uses[] = {{"read", Use::Read}, {"saved", Use::Save}, {"appended to", Use::Append}};
    for (const auto &name : names) {
        for (const auto &use : uses)
            QTest::addRow("%s, %s", name.name, use.name) << name.inPlace << use.use << name.failure;
    }
    // Its name is in the folder: what it held is unknown, and no save may take it for missing.
    QTest::newRow("a link to nothing, read")
        << InPlace::LinkToNothing << Use::Read << QStringLiteral("No such file or directory");
}

// A kept file's name in a group folder may be another member's: their link is neither read
// nor written, and a FIFO is named at once, never waited on; the user's own link (a dotfile
// manager's) leads to its file as before. The file outside is left byte for byte, and nothing
// is left beside either name.
void TestSaveWholeFile::namesInPlaceFollowTheirRules()
{
    QFETCH(InPlace, inPlace);
    QFETCH(Use, use);
    QFETCH(QString, failure);
    if (inPlace == InPlace::OthersLink && ::geteuid() != 0)
        QSKIP("only root may give a link to another user");
    std::signal(SIGPIPE, SIG_IGN); // a write to a FIFO let go by its watchdog
    QTemporaryDir dir;
    const QDir folder(dir.filePath(QStringLiteral("data")));
    const QDir outside(dir.filePath(QStringLiteral("outside")));
    QVERIFY(folder.mkpath(QStringLiteral(".")) && outside.mkpath(QStringLiteral(".")));
    const QString path = folder.filePath(QStringLiteral("hosts.txt"));
    const QString target = outside.filePath(QStringLiteral("hosts.txt"));
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(OldText) == OldText.size());
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QByteArray encoded = QFile::encodeName(path);
    if (inPlace == InPlace::Fifo)
        QCOMPARE(::mkfifo(encoded.constData(), 0666), 0);
    else
        QVERIFY(QFile::link(
            inPlace == InPlace::LinkToNothing ? outside.filePath(QStringLiteral("none")) : target,
            path));
    if (inPlace == InPlace::OthersLink)
        QCOMPARE(::lchown(encoded.constData(), OtherUser, OtherUser), 0);
    const QString kindBefore = kindOf(path);

    const QString told =
        use == Use::Save ? QStringLiteral("cannot save ") : QStringLiteral("cannot append to ");
    if (!failure.isEmpty() && use != Use::Read)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(told + path + ": " + failure));
    QElapsedTimer clock;
    clock.start();
    QString failed;
    QByteArray read;
    {
        const FifoWatchdog watchdog(path);
        if (use == Use::Read) {
            const FileRead file = readWholeFile(path);
            QVERIFY(!file.missing());
            failed = file.read() ? QString() : file.failure();
            read = file.bytes;
        } else if (use == Use::Save) {
            failed = saveWholeFile(path, NewText).failure;
        } else if (!LogAppender().append(path, NewText)) {
            failed = failure; // the line says why
        }
    }
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

    QCOMPARE(failed, failure);
    QCOMPARE(kindOf(path), kindBefore);
    const QByteArray after = failure.isEmpty() && use == Use::Save     ? NewText
                             : failure.isEmpty() && use == Use::Append ? OldText + NewText
                                                                       : OldText;
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
    QCOMPARE(read, failure.isEmpty() && use == Use::Read ? OldText : QByteArray());
    // A save through a link keeps the file's mode.
    QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QCOMPARE(folder.entryList(all), QStringList{QStringLiteral("hosts.txt")});
    QCOMPARE(outside.entryList(all), QStringList{QStringLiteral("hosts.txt")});
}
void TestSaveWholeFile::replacedFileKeepsItsModeAndGroup_data()
{
    QTest::addColumn<bool>("asRoot"); // else as the user the file and folder belong to
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("member"); // the user is a member of the file's group
    QTest::addColumn<QString>("failure");
    QTest::newRow("read-only") << false << 0444 << true << "Permission denied";
    QTest::newRow("read-only, root's run") << true << 0444 << false << "";
    QTest::newRow("of a group the user is a member of") << false << 0640 << true << "";
    QTest::newRow("of a group the user is not a member of") << false << 0640 << false << "";
}

// A save replaces a file only where the running user may write it: the rename alone would need
// no more than the folder's leave, and a file made read-only would be replaced all the same.
// The new file keeps the mode and, where the user may give it, the group; else it takes the
// user's.
void TestSaveWholeFile::replacedFileKeepsItsModeAndGroup()
{
    QFETCH(bool, asRoot);
    QFETCH(int, mode);
    QFETCH(bool, member);
    QFETCH(QString, failure);
    if (::geteuid() != 0)
        QSKIP("a file of another group and a run as another user are made as root");
    constexpr uid_t User = 65534;
    constexpr gid_t UsersGroup = 65534;
    constexpr gid_t FilesGroup = 4343;
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/corvalen.ini");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(OldText) == OldText.size());
    }
    for (const QString &name : {folder, path})
        QCOMPARE(::chown(QFile::encodeName(name).constData(), User, FilesGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (!failure.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable("cannot save " + path + ": " + failure));

    FileSave save;
    {
        std::optional<RunningAs> user;
        if (!asRoot) {
            user.emplace(User, UsersGroup, member ? QList<gid_t>{FilesGroup} : QList<gid_t>{});
            QVERIFY(user->inForce());
        }
        save = saveWholeFile(path, NewText);
    }

    QCOMPARE(save.failure, failure);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), failure.isEmpty() ? NewText : OldText);
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
    const gid_t group = asRoot || member || !failure.isEmpty() ? FilesGroup : UsersGroup;
    QCOMPARE(status.st_gid, group);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("corvalen.ini")});
}

QTEST_GUILESS_MAIN(TestSaveWholeFile)
#include "tst_savewholefile.moc"
