#include "clanguagetexts.h"

#include "builtinfile.h"
#include "inifile.h"

namespace {

QString fileName(qint16 languageBase)
{
    return QString::number(languageBase) + QStringLiteral(".ini");
}

void writeWhenMissing(const QString &folder, qint16 languageBase)
{
    copyBuiltInWhenMissing(QStringLiteral(":/tarnbell/languages/") + fileName(languageBase),
                           folder + u'/' + fileName(languageBase));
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
    for (int n = 1; n <= TextCount; ++n)
        texts.append(file.value(QStringLiteral("Strings"), QString::number(n), QString()));
    return texts;
}

void cLanguageTexts::load(const QString &dataFolder, qint16 languageBase)
{
    // The copies make the folder, which takes the data folder's owner (root's run on a user's
    // folder).
    const QString folder = dataFolder + QStringLiteral("/languages");
    writeWhenMissing(folder, EnglishBase);
    writeWhenMissing(folder, languageBase);
    m_languageBase = languageBase;
    m_english = readFile(folder + u'/' + fileName(EnglishBase));
    // The built-in English table stands in for a data-folder file that cannot be read.
    const QStringList builtIn =
        readFile(QStringLiteral(":/tarnbell/languages/") + fileName(EnglishBase));
    for (int i = 0; i < TextCount; ++i) {
        if (m_english[i].isEmpty())
            m_english[i] = builtIn[i];
    }
    m_texts = readFile(folder + u'/' + fileName(languageBase));
}

QString cLanguageTexts::text(int n) const
{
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
    const int n = caption.mid(4).toInt(&ok);
    if (!ok || n < 1 || n > TextCount)
        return std::nullopt;
    return text(n);
}
