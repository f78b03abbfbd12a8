#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The 64 numbered texts of one language. The ten language files are built in and written to
// the data folder's "languages" folder when missing, so a user may edit them; a text missing
// from the chosen language falls back to the English one.
class cLanguageTexts
{
public:
    static constexpr int TextCount = 64;
    static constexpr qint16 EnglishBase = 900;

    // The primary language id (one of the ten) for a locale, English (9) for any other.
    static qint16 GetLanguage(const QLocale &locale = QLocale::system());

    // Loads the texts of LanguageBase (primary language id x 100).
    void load(const QString &dataFolder, qint16 languageBase);
    // Where the built-in language files are copied to in the data folder.
    static QStringList copiesIn(const QString &dataFolder);

    qint16 LanguageBase() const { return m_languageBase; }
    // Text n (1 to 64); empty for any other number.
    QString text(int n) const;

    // A placeholder caption ("res1NN") gives text NN; any other caption gives nullopt.
    std::optional<QString> placeholder(const QString &caption) const;

private:
    static QStringList readFile(const QString &path);

    qint16 m_languageBase = EnglishBase;
    QStringList m_texts;   // index n - 1
    QStringList m_english; // the fallback
};
