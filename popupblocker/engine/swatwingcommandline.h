#pragma once

#include <QString>
#include <QStringList>

// Swatwing's command line: the arguments after "--home DIR" is taken out, joined by single
// blanks. Switches compare with their letter case.
class SwatwingCommandLine
{
public:
    explicit SwatwingCommandLine(const QString &text = QString()) : m_text(text) {}
    // `arguments` without the program's own path.
    static SwatwingCommandLine fromArguments(const QStringList &arguments);
    // The folder of "--home DIR" or "--home=DIR"; empty without one.
    static QString homeArgument(const QStringList &arguments);

    QString text() const { return m_text; }
    // The request to end the running copy: only as the whole line.
    bool isForceClose() const;
    // Anywhere in the line, also inside a word.
    bool isDebug() const;
    bool isAdministrator() const;

    static const QString ForceCloseSwitch;
    static const QString DebugSwitch;
    static const QString AdministratorSwitch;

private:
    QString m_text;
};
