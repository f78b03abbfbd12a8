#include "ownfolder.h"

#include "systemcalls.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// As many links on the way as the system itself follows.
constexpr int MaxLinksOnTheWay = 40;

QString othersFolder()
{
    return QStringLiteral("a folder of another user's");
}

QList<QByteArray> partsOf(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    return parts;
}

// The path walked part by part, holding the folder it is in, so that no name on the way is
// looked up twice.
class Walk
{
public:
    Walk(const QString &path, OwnFolder::Missing missing)
        : m_folder(openRoot()), m_rest(partsOf(QFile::encodeName(path))), m_missing(missing)
    {
        if (m_folder < 0)
            m_failure = SystemCalls::errorText(errno);
        while (m_failure.isEmpty() && !m_rest.isEmpty())
            step(m_rest.takeFirst());
        struct stat status = {};
        if (m_failure.isEmpty() && ::fstat(m_folder, &status) != 0)
            m_failure = SystemCalls::errorText(errno);
        else if (m_failure.isEmpty() && status.st_uid != ::geteuid())
            m_failure = othersFolder();
    }
    ~Walk()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    QString failure() const { return m_failure; }
    // The folder the path names, for the caller to keep.
    int take() { return std::exchange(m_folder, -1); }

private:
    static int openRoot() { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }

    void fail(int error) { m_failure = SystemCalls::errorText(error); }

    // The name in the folder, made first where it is missing and may be made.
    int openPart(const QByteArray &part)
    {
        const int fd = ::openat(m_folder, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT || m_missing != OwnFolder::Missing::Make || part == "..")
            return fd;
        // Made only in a folder of the user's own.
        struct stat folder = {};
        if (::fstat(m_folder, &folder) != 0 || folder.st_uid != ::geteuid()) {
            errno = EACCES;
            m_failure = othersFolder();
            return -1;
        }
        if (::mkdirat(m_folder, part.constData(), 0777) != 0 && errno != EEXIST)
            return -1;
        return ::openat(m_folder, part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }

    void step(const QByteArray &part)
    {
        const int next = openPart(part);
        struct stat status = {};
        if (next < 0 || ::fstat(next, &status) != 0) {
            if (m_failure.isEmpty())
                fail(errno);
            if (next >= 0)
                ::close(next);
            return;
        }
        if (S_ISLNK(status.st_mode)) {
            follow(next, status);
            return;
        }
        if (!S_ISDIR(status.st_mode)) {
            ::close(next);
            fail(ENOTDIR);
            return;
        }
        ::close(m_folder);
        m_folder = next;
    }

    // A link the running user or the system made leads on; another user's stops the walk.
    void follow(int link, const struct stat &status)
    {
        char text[PATH_MAX];
        const ssize_t length = ::readlinkat(link, "", text, sizeof text);
        const int error = errno;
        ::close(link);
        if (status.st_uid != ::geteuid() && status.st_uid != 0) {
            m_failure = QStringLiteral("a link made by another user");
            return;
        }
        if (length < 0 || size_t(length) >= sizeof text || ++m_links > MaxLinksOnTheWay) {
            fail(length < 0 ? error : ELOOP);
            return;
        }
        const QByteArray target(text, length);
        m_rest = partsOf(target) + m_rest;
        if (target.startsWith('/')) {
            ::close(m_folder);
            m_folder = openRoot();
            if (m_folder < 0)
                fail(errno);
        }
    }

    int m_folder;
    QList<QByteArray> m_rest;
    OwnFolder::Missing m_missing;
    int m_links = 0;
    QString m_failure;
};

} // namespace

OwnFolder::OwnFolder(const QString &path, Missing missing)
{
    Walk walk(path, missing);
    m_failure = walk.failure();
    if (m_failure.isEmpty())
        m_fd = walk.take();
}

OwnFolder::~OwnFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
