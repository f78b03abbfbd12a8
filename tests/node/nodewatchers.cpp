/*
 * Logs spy hits, monitored searches and incoming pushes, with servent IDs in hex.
 */
#include "nodewatchers.h"

#include "cmsg.h"
#include "modmain.h"
#include "nodelog.h"

void NodeWatchers::SpyHit(cMSG &hitMessage)
{
    m_log.line(QStringLiteral("spy hit servent %1 results %2")
                   .arg(modMain::GuidStringToHex(hitMessage.QueryHit_ClientID()))
                   .arg(hitMessage.QueryHit_NumberOfFiles()));
}

void NodeWatchers::NewSearch(const QByteArray &text, qint32 number)
{
    // Latin-1 maps every byte to one character, so query text in any encoding prints without a
    // decoding failure.
    m_log.line(QStringLiteral("monitor \"%1\" %2").arg(QString::fromLatin1(text)).arg(number));
}

void NodeWatchers::PushReceived(qint32 fileIndex, const QString &address, quint16 port,
                                const QByteArray &serventID)
{
    m_log.line(QStringLiteral("push for me index %1 from %2:%3 servent %4")
                   .arg(fileIndex)
                   .arg(address)
                   .arg(port)
                   .arg(modMain::GuidStringToHex(serventID)));
    // The push is logged first, so its line precedes whatever the upload side prints while
    // handling it.
    m_uploads.PushReceived(fileIndex, address, port, serventID);
}
