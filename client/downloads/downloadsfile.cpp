#include "downloadsfile.h"

#include "downloadfiles.h"
#include "localname.h"

#include <cctype>
#include <climits>
#include <optional>

namespace DownloadsFile {

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");
const QByteArray HeadPrefix = QByteArrayLiteral("file=");
const QByteArray SourcePrefix = QByteArrayLiteral("server=");

std::optional<qint64> number(const QByteArray &text)
{
    bool isNumber = false;
    const qint64 value = text.toLongLong(&isNumber);
    if (!isNumber || text.isEmpty() || text.trimmed() != text)
        return std::nullopt;
    return value;
}

bool isHexIdentifier(const QByteArray &text)
{
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

QByteArray sourceLine(const cDownloadServer &source)
{
    return "Server=" + source.dlsIP.toUtf8() + ';' + QByteArray::number(source.dlsPort) + ';' +
           QByteArray::number(source.dlsFileID) + ';' + source.dlsClientID.toLatin1() + ';' +
           (source.dlsPushFlag ? "True" : "False") + ';' + QByteArray::number(source.dlsSpeed) +
           LineEnd;
}

std::optional<cDownloadServer> readSource(const QByteArray &line)
{
    QList<QByteArray> fields = line.mid(SourcePrefix.size()).split(';');
    if (fields.size() < 6)
        return std::nullopt;
    // A web link's address may hold ";": it is everything before the last five fields.
    const qsizetype extra = fields.size() - 6;
    fields.replace(0, fields.mid(0, extra + 1).join(';'));
    fields.remove(1, extra);
    if (fields[0].isEmpty())
        return std::nullopt;
    cDownloadServer source;
    source.dlsIP = QString::fromUtf8(fields[0]);
    const std::optional<qint64> port = number(fields[1]);
    const std::optional<qint64> fileID = number(fields[2]);
    const std::optional<qint64> speed = number(fields[5]);
    if (!port || *port < 0 || *port > 65535 || !fileID || *fileID < INT_MIN || *fileID > INT_MAX ||
        !speed || *speed < INT_MIN || *speed > INT_MAX)
        return std::nullopt;
    if (!fields[3].isEmpty() && !isHexIdentifier(fields[3]))
        return std::nullopt;
    if (fields[4] != "True" && fields[4] != "False")
        return std::nullopt;
    if (extra > 0 && *fileID != cDownloadServer::WebLinkFileID)
        return std::nullopt;
    source.dlsPort = qint32(*port);
    source.dlsFileID = qint32(*fileID);
    source.dlsClientID = QString::fromLatin1(fields[3]);
    source.dlsPushFlag = fields[4] == "True";
    source.dlsSpeed = qint32(*speed);
    return source;
}

Entry headEntry(const QByteArray &name, const QByteArray &temp, qint64 size)
{
    return {name, QString::fromUtf8(temp), size, {}};
}

// The entry when the ";" at split parts a name from a temporary name made for it.
std::optional<Entry> madeForItsName(const QByteArray &nameAndTemp, qsizetype split, qint64 size)
{
    if (split < 0)
        return std::nullopt;
    const QByteArray name = nameAndTemp.left(split);
    const QByteArray temp = nameAndTemp.mid(split + 1);
    if (!DownloadFiles::isTempFileFor(QString::fromUtf8(temp), LocalName::make(name)))
        return std::nullopt;
    return headEntry(name, temp, size);
}

// The position of the nth ";" (0 the first), or -1.
qsizetype semicolon(const QByteArray &text, qsizetype n)
{
    qsizetype at = text.indexOf(';');
    for (qsizetype i = 0; i < n && at >= 0; ++i)
        at = text.indexOf(';', at + 1);
    return at;
}

// "name;temp;size": the size is the last field. Name and temporary name may both hold ";".
// A temporary name is a folder, a number and the name's local form, which tells where the
// name ends; each place below is tried once, so that a line costs no more than its length:
// - the ";" before tempFolder: this run's temporary files;
// - the last ";/": another absolute folder without ";/";
// - the ";" that leaves the name as many ";" as the local form has: any folder (also a
//   relative one that earlier runs wrote), for a name whose local form was not cut short.
// A line without such a name (no temporary file yet, or one named by hand) parts at a last
// ";" that ends it, else at the last ";/".
std::optional<Entry> readHead(const QByteArray &line, const QString &tempFolder)
{
    const QByteArray fields = line.mid(HeadPrefix.size());
    const qsizetype last = fields.lastIndexOf(';');
    if (last < 0)
        return std::nullopt;
    const std::optional<qint64> size = number(fields.mid(last + 1));
    if (!size || *size < -1)
        return std::nullopt;
    const QByteArray nameAndTemp = fields.left(last);
    const qsizetype beforePath = nameAndTemp.lastIndexOf(";/");
    const qsizetype localFormSemicolons =
        nameAndTemp.mid(nameAndTemp.lastIndexOf('/') + 1).count(';');
    const qsizetype splits[] = {
        tempFolder.isEmpty() ? -1 : nameAndTemp.lastIndexOf(';' + tempFolder.toUtf8() + '/'),
        beforePath, semicolon(nameAndTemp, localFormSemicolons)};
    std::optional<Entry> entry;
    for (const qsizetype split : splits) {
        if (!entry)
            entry = madeForItsName(nameAndTemp, split, *size);
    }
    if (!entry && nameAndTemp.endsWith(';'))
        entry = headEntry(nameAndTemp.chopped(1), {}, *size);
    if (!entry && beforePath >= 0)
        entry = headEntry(nameAndTemp.left(beforePath), nameAndTemp.mid(beforePath + 1), *size);
    if (!entry || !LocalName::acceptable(entry->name))
        return std::nullopt;
    return entry;
}

} // namespace

QByteArray write(const QList<Entry> &entries)
{
    QByteArray text;
    for (const Entry &entry : entries) {
        text += "File=" + entry.name + ';' + entry.tempFileName.toUtf8() + ';' +
                QByteArray::number(entry.size) + LineEnd;
        for (const cDownloadServer &source : entry.sources)
            text += sourceLine(source);
    }
    return text;
}

QList<Entry> read(const QByteArray &text, QStringList *skipped, const QString &tempFolder)
{
    QList<Entry> entries;
    std::optional<Entry> group;
    bool damaged = false;
    int groupLine = 0;
    const auto skip = [skipped](int lineNumber, const QString &why) {
        if (skipped)
            skipped->append(QStringLiteral("line %1: %2").arg(lineNumber).arg(why));
    };
    const auto finish = [&] {
        if (group && !damaged) {
            if (group->sources.isEmpty())
                skip(groupLine, QStringLiteral("a download without a source"));
            else
                entries.append(*group);
        }
        group.reset();
        damaged = false;
    };
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue; // blank lines carry nothing
        const QByteArray lower = line.left(SourcePrefix.size()).toLower();
        if (lower.startsWith(HeadPrefix)) {
            finish();
            groupLine = i + 1;
            group = readHead(line, tempFolder);
            if (!group) {
                skip(i + 1, QStringLiteral("a damaged head"));
                damaged = true;
                group.emplace();
            }
            continue;
        }
        std::optional<cDownloadServer> source;
        if (lower.startsWith(SourcePrefix))
            source = readSource(line);
        if (!group) {
            skip(i + 1, QStringLiteral("a line outside a download"));
            continue;
        }
        if (!source) {
            if (!damaged)
                skip(i + 1, QStringLiteral("a damaged line, its download is skipped"));
            damaged = true;
            continue;
        }
        group->sources.append(*source);
    }
    finish();
    return entries;
}

} // namespace DownloadsFile
