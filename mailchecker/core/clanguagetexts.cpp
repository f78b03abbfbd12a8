/*
 * Turns a locale into a language id, and numbered ini files into two tables of texts, the chosen
 * language's and the English fallback. load() fills both tables and must run before text() gives
 * anything but an empty string; placeholder() reads a number out of a caption and goes through
 * text(). The entries of both tables sit at index n - 1.
 */
#include "clanguagetexts.h"

#include "builtinfile.h"
#include "inifile.h"

#include <QDir>

namespace {

QString fileName(qint16 languageBase)
{
    // Base 700 gives "700.ini".
    return QString::number(languageBase) + QStringLiteral(".ini");
}

const QString BuiltInFolder = QStringLiteral(":/tarnbell/languages");

QString builtInFile(qint16 languageBase)
{
    return BuiltInFolder + u'/' + fileName(languageBase);
}

QString languagesFolder(const QString &dataFolder)
{
    return dataFolder + QStringLiteral("/languages");
}

// The language's file in the folder, written there when missing; the built-in one when the
// folder's cannot be used (told).
QString usableFile(const QString &folder, qint16 languageBase)
{
    const QString copy = folder + u'/' + fileName(languageBase);
    return copyBuiltInWhenMissing(builtInFile(languageBase), copy) ? copy
                                                                   : builtInFile(languageBase);
}

} // namespace

qint16 cLanguageTexts::GetLanguage(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Catalan:
        return 3;
    case QLocale::Czech:
        return 5;
    case QLocale::German:
        return 7;
    case QLocale::English:
        return 9;
    case QLocale::Spanish:
        return 10;
    case QLocale::French:
        return 12;
    case QLocale::Italian:
        return 16;
    case QLocale::Dutch:
        return 19;
    case QLocale::Portuguese:
        return 22;
    case QLocale::Swedish:
        return 29;
    default:
        return 9;
    }
}

QStringList cLanguageTexts::readFile(const QString &path)
{
    const IniFile file(path);
    QStringList texts;
    // A missing key adds an empty text, so the list has TextCount entries whatever the file holds
    // and load() can index it.
    for (int n = 1; n <= TextCount; ++n)
        texts.append(file.value(QStringLiteral("Strings"), QString::number(n), QString()));
    return texts;
}

void cLanguageTexts::load(const QString &dataFolder, qint16 languageBase)
{
    const QString folder = languagesFolder(dataFolder);
    m_languageBase = languageBase;
    m_english = readFile(usableFile(folder, EnglishBase));
    // The built-in English table stands in for a data-folder file that cannot be read.
    const QStringList builtIn = readFile(builtInFile(EnglishBase));
    for (int i = 0; i < TextCount; ++i) {
        if (m_english[i].isEmpty())
            m_english[i] = builtIn[i];
    }
    m_texts = readFile(usableFile(folder, languageBase));
}

QStringList cLanguageTexts::copiesIn(const QString &dataFolder)
{
    QStringList copies;
    // The names come from the built-in folder, so a language added there is listed here without a
    // change.
    for (const QString &name : QDir(BuiltInFolder).entryList(QDir::Files))
        copies.append(languagesFolder(dataFolder) + u'/' + name);
    return copies;
}

QString cLanguageTexts::text(int n) const
{
    // Before load() the list is empty, so the size check keeps the index in range.
    if (n < 1 || n > TextCount || m_texts.size() < TextCount)
        return {};
    const QString &own = m_texts[n - 1];
    return own.isEmpty() ? m_english[n - 1] : own;
}

std::optional<QString> cLanguageTexts::placeholder(const QString &caption) const
{
    if (!caption.startsWith(QStringLiteral("res")) || caption.size() < 5)
        return std::nullopt;
    bool ok = false;
    // The fourth character is skipped unchecked: "res105" is cut to "05" and gives text 5, while
    // "res165" gives 65, above TextCount, and so nullopt.
    const int n = caption.mid(4).toInt(&ok);
    if (!ok || n < 1 || n > TextCount)
        return std::nullopt;
    return text(n);
}
