#include "inifile.h"

#include "readwholefile.h"
#include "rewritewholefile.h"

#include <QFileInfo>

#include <QSet>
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

template <typename Text> bool isQuoted(const Text &text)
{
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
           text.back() == text.front();
}

// What follows the "=" of a key's line, without the blanks at its ends and one pair of
// enclosing quotes.
template <typename Text> Text valueOfLine(const Text &line)
{
    Text value = line.mid(line.indexOf('=') + 1).trimmed();
    return isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// The carriage returns at the end of a line's bytes.
QByteArray carriageReturns(const QByteArray &line)
{
    qsizetype crs = 0;
    while (crs < line.size() && line[line.size() - 1 - crs] == '\r')
        ++crs;
    return line.right(crs);
}

// Line by line, so that one line in an 8-bit code page (a hand edit) does not turn every
// UTF-8 line of the file into Latin-1. Carriage returns at a line's end are not its text.
QString decodeLine(const QByteArray &bytes)
{
    const QByteArray line = bytes.chopped(carriageReturns(bytes).size());
    // Only the file's first bytes may be a byte-order mark (kept apart); one at the start of a
    // later line is text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(line);
    return utf8.hasError() ? QString::fromLatin1(line) : text;
}

// Tells once in the run for each file that a change to it cannot be kept.
void tellUnsaved(const QString &path, const QString &failure)
{
    static QSet<QString> told;
    if (!told.contains(path)) {
        told.insert(path);
        qWarning("cannot save %s: %s", qPrintable(path), qPrintable(failure));
    }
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
    return load(path, readWholeFile(path));
}

bool IniFile::load(const QString &path, const FileRead &file)
{
    m_path = path;
    m_loadFailure.clear();
    m_marks.clear();
    m_ending.clear();
    m_lines.clear();
    if (file.missing())
        return true;
    if (!file.read()) {
        m_loadFailure = file.failure();
        return false;
    }
    QByteArray bytes = file.bytes;
    // The file's start may repeat the mark (an editor added one to a file that had it).
    while (bytes.startsWith(ByteOrderMark)) {
        m_marks += ByteOrderMark;
        bytes.remove(0, ByteOrderMark.size());
    }
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (const QByteArray &line : std::as_const(lines))
        m_lines.append({decodeLine(line), line});
    if (!m_lines.isEmpty())
        m_ending = carriageReturns(m_lines.first().bytes);
    return true;
}

FileSave IniFile::save(const QString &path, mode_t newFileMode) const
{
    if (const QString refused = saveRefusal(); !refused.isEmpty())
        return {refused};
    return saveWholeFile(path, bytes(), newFileMode);
}

QByteArray IniFile::bytes() const
{
    QByteArray bytes = m_marks;
    for (const Line &line : m_lines) {
        bytes += line.bytes;
        bytes += '\n';
    }
    return bytes;
}

QString IniFile::saveRefusal() const
{
    if (m_loadFailure.isEmpty())
        return {};
    const QString failure = QStringLiteral("cannot read it: ") + m_loadFailure;
    tellUnsaved(m_path, failure);
    return failure;
}

QStringList IniFile::lines() const
{
    QStringList texts;
    for (const Line &line : m_lines)
        texts.append(line.text);
    return texts;
}

// A changed line keeps the carriage returns that ended it; a new one ends as the first line.
void IniFile::setLine(qsizetype index, const QString &text)
{
    Line &line = m_lines[index];
    line.bytes = text.toUtf8() + carriageReturns(line.bytes);
    line.text = text;
}

void IniFile::insertLine(qsizetype index, const QString &text)
{
    m_lines.insert(index, {text, text.toUtf8() + m_ending});
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const std::optional<QString> name = sectionName(m_lines[i].text);
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    while (i < m_lines.size() && !sectionName(m_lines[i].text))
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString &key) const
{
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const std::optional<QString> name = keyName(m_lines[i].text);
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
    return valueOfLine(m_lines[keyLine].text);
}

QByteArray IniFile::rawValue(const QString &section, const QString &key) const
{
    const qsizetype keyLine = lineOf(section, key);
    if (keyLine < 0)
        return {};
    const QByteArray &bytes = m_lines[keyLine].bytes;
    return valueOfLine(bytes.chopped(carriageReturns(bytes).size()));
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        sectionLine = m_lines.size();
        insertLine(sectionLine, u'[' + section + u']');
    }
    const qsizetype keyLine = findKey(sectionLine, key);
    if (keyLine >= 0) {
        // The key keeps its spelling in the file.
        const QString &line = m_lines[keyLine].text;
        const QString text = line.left(line.indexOf(u'=')).trimmed() + u'=' + encodeValue(value);
        // A line that reads the same already stays as it is, bytes and all.
        if (this->value(section, key) != value)
            setLine(keyLine, text);
        return;
    }
    // A new key goes after the section's last line that is not blank.
    qsizetype insertAt = sectionEnd(sectionLine);
    while (insertAt > sectionLine + 1 && m_lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    insertLine(insertAt, key + u'=' + encodeValue(value));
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
    m_lines.removeIf([](const Line &line) {
        const QString trimmed = line.text.trimmed();
        return !trimmed.isEmpty() && !trimmed.startsWith(u';') && !sectionName(line.text) &&
               !line.text.contains(u'=');
    });
}

QString readIniValue(const QString &path, const QString &section, const QString &key,
                     const QString &fallback)
{
    return IniFile(path).value(section, key, fallback);
}

FileSave writeIniValue(const QString &path, const QString &section, const QString &key,
                       const std::optional<QString> &value)
{
    IniFile file(path);
    file.setValueOrRemove(section, key, value);
    return file.save();
}

FileSave changeIniFile(const QString &path, const std::function<bool(IniFile &)> &change,
                       SavesLock::Wait wait)
{
    const SavesLock lock(QFileInfo(path).absolutePath(), wait);
    return rewriteWholeFile(path, [&](const FileRead &current) -> Rewrite {
        IniFile file;
        file.load(path, current);
        if (!change(file))
            return {};
        if (const QString refused = file.saveRefusal(); !refused.isEmpty())
            return {std::nullopt, refused};
        return {file.bytes(), {}};
    });
}
