#include "cfiledb.h"

#include <QDebug>

cFileDB::cFileDB(const QString &programFolder, QObject *parent)
    : QObject(parent), m_programFolder(programFolder)
{
}

void cFileDB::failCall(const char *errorName, const QString &message)
{
    if (calledFromDBus())
        sendErrorReply(QString::fromLatin1(errorName), message);
    else
        qWarning().noquote() << "cFileDB:" << message;
}

void cFileDB::notImplemented(const char *member)
{
    failCall(
        CorvDB::ErrorNotImplemented,
        QStringLiteral("%1 is not available in this version of corvdb").arg(QLatin1String(member)));
}

void cFileDB::WatchSuspend(bool TrueToPauseWatch)
{
    Q_UNUSED(TrueToPauseWatch)
    failCall(CorvDB::ErrorNoWatcher,
             QStringLiteral("the shared directories are not being watched"));
}

void cFileDB::setMaxHits(qint16 maxHitsAllowed)
{
    m_maxHits = qMin(maxHitsAllowed, MaxHitsLimit);
}

cFile cFileDB::getWebPage()
{
    cFile record;
    if (!Item(0, record))
        failCall(CorvDB::ErrorFailed, QStringLiteral("there is no web page before the first scan"));
    return record;
}

bool cFileDB::Item(qint32 Index, cFile &record) const
{
    const std::optional<cFile> file = m_table.Item(Index);
    if (!file)
        return false;
    record = *file;
    return true;
}

qint32 cFileDB::queueSearch(const QByteArray &something, const QByteArray &GUID, qint16 sockindex)
{
    Q_UNUSED(something)
    Q_UNUSED(sockindex)
    // The identifier goes back unchanged in the query hit; any other length would
    // corrupt the client's reply.
    if (GUID.size() != QueryIdentifierLength) {
        emit Error(InvalidArgumentError,
                   QStringLiteral("queuesearch the query identifier is %1 bytes long, not %2")
                       .arg(GUID.size())
                       .arg(QueryIdentifierLength));
        return 1;
    }
    notImplemented("queueSearch");
    return 1;
}

void cFileDB::DoSearch(const cQuery &dSearch)
{
    Q_UNUSED(dSearch)
    notImplemented("DoSearch");
}

void cFileDB::DoSearch2(const cQuery &dSearch)
{
    Q_UNUSED(dSearch)
    notImplemented("DoSearch2");
}

void cFileDB::startScanning()
{
    notImplemented("startScanning");
}

void cFileDB::RemoveFileFromShared(qint32 FilePos)
{
    Q_UNUSED(FilePos)
    notImplemented("RemoveFileFromShared");
}

bool cFileDB::AddNewDownloadToShared(const QString &fileName, const QString &filePath)
{
    Q_UNUSED(fileName)
    Q_UNUSED(filePath)
    notImplemented("AddNewDownloadToShared");
    return false;
}
