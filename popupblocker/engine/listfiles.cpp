#include "listfiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace ListFiles {
namespace {

QList<QByteArray> readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // The text after the last LF is a line only when it holds something.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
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

QList<TitleEntry> readChecked(const QString &path)
{
    QList<TitleEntry> entries;
    for (const QByteArray &line : readLines(path)) {
        if (line.size() < 2)
            continue;
        const char digit = line.back();
        entries.append({decodeTitle(line.chopped(2)), digit >= '1' && digit <= '9'});
    }
    return entries;
}

bool writeChecked(const QString &path, const QList<TitleEntry> &entries, bool withChecks)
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

QStringList readPlain(const QString &path)
{
    QStringList titles;
    for (const QByteArray &line : readLines(path))
        titles.append(decodeTitle(line));
    return titles;
}

bool writePlain(const QString &path, const QStringList &titles)
{
    QByteArray bytes;
    for (const QString &title : titles)
        bytes += title.toUtf8() + "\r\n";
    return writeAll(path, bytes);
}

} // namespace ListFiles
