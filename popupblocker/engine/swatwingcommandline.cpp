/*
 * Turns the program's arguments into one line of text and tells which switches it holds.
 * fromArguments and homeArgument walk the same list by matching rules, one dropping the --home
 * folder and the other returning it. The folder has to be dropped because the switches are sought
 * inside words: a path such as /home/adm would count as /adm.
 */
#include "swatwingcommandline.h"

const QString SwatwingCommandLine::ForceCloseSwitch = QStringLiteral("/forceclose");
const QString SwatwingCommandLine::DebugSwitch = QStringLiteral("/debug");
const QString SwatwingCommandLine::AdministratorSwitch = QStringLiteral("/adm");

SwatwingCommandLine SwatwingCommandLine::fromArguments(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--home")) {
            // When --home comes last there is no folder to skip, and the extra step just ends the
            // loop.
            ++i; // its folder goes with it
            continue;
        }
        if (argument.startsWith(QLatin1String("--home=")))
            continue;
        kept.append(argument);
    }
    return SwatwingCommandLine(kept.join(QLatin1Char(' ')));
}

QString SwatwingCommandLine::homeArgument(const QStringList &arguments)
{
    // The last --home wins; one at the very end without a folder changes nothing.
    QString home;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--home") && i + 1 < arguments.size())
            home = arguments.at(++i);
        else if (arguments.at(i).startsWith(QLatin1String("--home=")))
            home = arguments.at(i).mid(7);
    }
    return home;
}

bool SwatwingCommandLine::isForceClose() const
{
    // "/forceclose /debug" is therefore no request, while "--home DIR /forceclose" is one, since
    // the folder is already taken out.
    return m_text == ForceCloseSwitch;
}

bool SwatwingCommandLine::isDebug() const
{
    return m_text.contains(DebugSwitch);
}

bool SwatwingCommandLine::isAdministrator() const
{
    return m_text.contains(AdministratorSwitch);
}
