#include "listfiles.h"

#include "readwholefile.h"

#include <QFile>
#include <QStringDecoder>

#include <optional>

namespace ListFiles {
namespace {

QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // The text after the last LF is a line only when it holds something.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QList<QByteArray> readLines(const QString &path, ReadNotes *notes)
{
    const FileRead file = readKeptFile(path);
    if (!file.read()) {
        if (notes && file.unreadable())
            notes->unreadable = file.failure();
        return {};
    }
    return splitLines(file.bytes);
}

// The title the bytes hold; nothing, counted in `notes`, when it is too long to be one.
std::optional<QString> titleOf(const QByteArray &bytes, ReadNotes *notes)
{
    // A character takes at most four bytes, so far longer bytes are not decoded at all.
    if (bytes.size() <= 4 * MaxLineLength) {
        QString title = decodeTitle(bytes);
        if (title.size() <= MaxLineLength)
            return title;
    }
    if (notes)
        ++notes->tooLong;
    return std::nullopt;
}

QList<TitleEntry> entriesOf(const QList<QByteArray> &lines, ReadNotes *notes)
{
    QList<TitleEntry> entries;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const bool marked = line.size() >= 2 && line.at(line.size() - 2) == '\xff';
        // A mark typed without its digit ends the title too; the title is ticked, as a line
        // typed without either is.
        const qsizetype markLength = marked ? 2 : line.back() == '\xff' ? 1 : 0;
        const std::optional<QString> title = titleOf(line.chopped(markLength), notes);
        if (!title)
            continue;
        if (!marked && notes)
            notes->unmarked = true;
        const char digit = line.back();
        entries.append({*title, !marked || (digit >= '1' && digit <= '9')});
    }
    return entries;
}

} // namespace

FileSave writeAll(const QString &path, const QByteArray &bytes)
{
    return saveWholeFile(path, bytes);
}

QString decodeTitle(QByteArray bytes)
{
    // Byte-order marks that start a line are an editor's, never part of a title. All of them
    // go: a title read never starts with one, which a write would put at a line's start.
    while (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QList<TitleEntry> readChecked(const QString &path, ReadNotes *notes)
{
    return entriesOf(readLines(path, notes), notes);
}

QList<TitleEntry> checkedEntries(const QByteArray &bytes, ReadNotes *notes)
{
    return entriesOf(splitLines(bytes), notes);
}

FileSave writeChecked(const QString &path, const QList<TitleEntry> &entries, bool withChecks)
{
    QByteArray bytes;
    for (const TitleEntry &entry : entries) {
        bytes += entry.text.toUtf8();
        bytes += '\xff';
        bytes += withChecks && entry.checked ? '1' : '0';
        bytes += "\r\n";
    }
    return writeAll(path, bytes);
}

QStringList readPlain(const QString &path, ReadNotes *notes)
{
    QStringList titles;
    for (const QByteArray &line : readLines(path, notes)) {
        if (const std::optional<QString> title = titleOf(line, notes))
            titles.append(*title);
    }
    return titles;
}

QByteArray plainText(const QStringList &titles)
{
    QByteArray bytes;
    for (const QString &title : titles)
        bytes += title.toUtf8() + "\r\n";
    return bytes;
}

FileSave writePlain(const QString &path, const QStringList &titles)
{
    return writeAll(path, plainText(titles));
}

} // namespace ListFiles
