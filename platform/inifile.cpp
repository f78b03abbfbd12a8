#include "inifile.h"

#include "savewholefile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The section name of a "[name]" line, nullopt for any other line.
std::optional<QString> sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line, nullopt for any other line.
std::optional<QString> keyName(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QString key = line.left(equals).trimmed();
    if (key.startsWith(u';') || key.startsWith(u'['))
        return std::nullopt;
    return key;
}

bool isQuoted(const QString &text)
{
    return text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') &&
           text.back() == text.front();
}

// Line by line, so that one line in an 8-bit code page (a hand edit) does not turn every
// UTF-8 line of the file into Latin-1, which the next write would store.
QStringList decodeLines(QByteArray bytes)
{
    // The file's start may repeat the mark (an editor added one to a file that had it).
    while (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    for (QByteArray line : bytes.split('\n')) {
        // Every carriage return at the end: one kept would be lost on the next write, which
        // ends lines with a line feed alone.
        while (line.endsWith('\r'))
            line.chop(1);
        // Only the file's first bytes may be a byte-order mark (removed above); one at the
        // start of a later line is text.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
        QString text = utf8(line);
        lines.append(utf8.hasError() ? QString::fromLatin1(line) : text);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Quotes keep the blanks at the ends of a value, and a value that is quoted itself.
QString encodeValue(QString value)
{
    for (QChar &c : value) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            c = u' ';
    }
    if (value != value.trimmed() || isQuoted(value))
        return u'"' + value + u'"';
    return value;
}

} // namespace

bool IniFile::load(const QString &path)
{
    m_path = path;
    m_lines.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_lines = decodeLines(file.readAll());
    return true;
}

bool IniFile::save(const QString &path) const
{
    QByteArray bytes;
    for (const QString &line : m_lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return saveWholeFile(path, bytes).saved();
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const std::optional<QString> name = sectionName(m_lines[i]);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i]))
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString &key) const
{
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const std::optional<QString> name = keyName(m_lines[i]);
        if (name && name->compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::lineOf(const QString &section, const QString &key) const
{
    const qsizetype sectionLine = findSection(section);
    return sectionLine < 0 ? -1 : findKey(sectionLine, key);
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const qsizetype keyLine = lineOf(section, key);
    if (keyLine < 0)
        return std::nullopt;
    const QString &line = m_lines[keyLine];
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (isQuoted(value))
        value = value.mid(1, value.size() - 2);
    return value;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        m_lines.append(u'[' + section + u']');
        sectionLine = m_lines.size() - 1;
    }
    const qsizetype keyLine = findKey(sectionLine, key);
    if (keyLine >= 0) {
        // The key keeps its spelling in the file.
        const QString &line = m_lines[keyLine];
        m_lines[keyLine] = line.left(line.indexOf(u'=')).trimmed() + u'=' + encodeValue(value);
        return;
    }
    // A new key goes after the section's last line that is not blank.
    qsizetype insertAt = sectionEnd(sectionLine);
    while (insertAt > sectionLine + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, key + u'=' + encodeValue(value));
}

void IniFile::setValueOrRemove(const QString &section, const QString &key,
                               const std::optional<QString> &value)
{
    if (value)
        setValue(section, key, *value);
    else
        remove(section, key);
}

void IniFile::remove(const QString &section, const QString &key)
{
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0)
        return;
    // A key that stands twice in the section goes entirely: the later line would come back.
    for (qsizetype keyLine = findKey(sectionLine, key); keyLine >= 0;
         keyLine = findKey(sectionLine, key))
        m_lines.removeAt(keyLine);
}

void IniFile::dropLinesWithoutValue()
{
    m_lines.removeIf([](const QString &line) {
        const QString trimmed = line.trimmed();
        return !trimmed.isEmpty() && !trimmed.startsWith(u';') && !sectionName(line) &&
               !line.contains(u'=');
    });
}

QString readIniValue(const QString &path, const QString &section, const QString &key,
                     const QString &fallback)
{
    return IniFile(path).value(section, key, fallback);
}

bool writeIniValue(const QString &path, const QString &section, const QString &key,
                   const std::optional<QString> &value)
{
    IniFile file;
    if (!file.load(path))
        return false;
    file.setValueOrRemove(section, key, value);
    return file.save();
}
