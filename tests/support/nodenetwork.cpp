/*
 * Prepares a node's data folder, starts the node on it and picks events out of its printed lines.
 * writeNodeSettings fills the folder that startNode then passes as --home, and startNode relies on
 * waitLine to learn which port was bound. waitLine anchors its pattern through nodeLine, so part
 * of a line does not count.
 */
#include "nodenetwork.h"

#include <QFile>
#include <QTemporaryDir>

bool writeNodeSettings(const QTemporaryDir &home, const QString &address, bool autoConnect,
                       int maximumHosts, const QStringList &extraSharedSettings)
{
    QFile ini(home.filePath(QStringLiteral("corvalen.ini")));
    QString text = QStringLiteral("[General GUI]\nGetHostnames=False\n"
                                  "[Network]\nLANEnvironment=True\nForceIP=True\n"
                                  "ForcedIP=%1\n"
                                  "[Hosts]\nAutoConnect=%2\nMaximumHosts=%3\n")
                       .arg(address, autoConnect ? QStringLiteral("True") : QStringLiteral("False"))
                       .arg(maximumHosts);
    // The section header is written only when there are lines to put under it.
    if (!extraSharedSettings.isEmpty())
        text += QStringLiteral("[Shared]\n") + extraSharedSettings.join(QLatin1Char('\n')) +
                QLatin1Char('\n');
    return ini.open(QIODevice::WriteOnly) && ini.write(text.toUtf8()) > 0;
}

QRegularExpression nodeLine(const QString &pattern)
{
    // A pattern with alternatives has to bring its own group: "a|b" would become "^a|b$", which
    // also matches "ax".
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

QString startNode(NodeProcess &node, const QTemporaryDir &home, const QString &address,
                  const QStringList &more)
{
    return startNode(node, home.path(), address, more);
}

QString startNode(NodeProcess &node, const QString &home, const QString &address,
                  const QStringList &more)
{
    if (!node.start(QStringList{QStringLiteral("--home"), home, QStringLiteral("--bind"), address,
                                QStringLiteral("--port"), QStringLiteral("0")} +
                    more))
        return QString();
    // The address is escaped because its dots would otherwise match any character.
    const QString listening =
        waitLine(node, QStringLiteral("listening ") + QRegularExpression::escape(address) +
                           QStringLiteral(":\\d+"));
    return listening.section(QLatin1Char(':'), -1);
}

QString waitLine(NodeProcess &node, const QString &pattern, int timeoutMs)
{
    const QString found = node.waitForLine(nodeLine(pattern), timeoutMs);
    if (found.isEmpty())
        qWarning("waited for \"%s\" in:\n%s", qPrintable(pattern),
                 qPrintable(node.lines().join(QLatin1Char('\n'))));
    return found;
}
