#pragma once

#include "xtimer.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>

#include <memory>

class QDBusServer;
class cFileDB;

// corvdb's side of the process boundary: listens for peer-to-peer D-Bus connections and
// serves its one library object on each. Ends (finished) when its last client has gone,
// or when no client came within FirstClientTimeoutMs.
class cLibraryServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 FirstClientTimeoutMs = 30000;

    explicit cLibraryServer(const QString &programFolder, QObject *parent = nullptr);
    ~cLibraryServer() override;

    // address in D-Bus form, e.g. "unix:path=/run/user/1000/x/corvdb.sock".
    bool listen(const QString &address);
    QString errorString() const { return m_errorString; }

signals:
    void finished();

private slots:
    void onNewConnection(const QDBusConnection &connection);
    void onPeerDisconnected();

private:
    cFileDB *m_fileDB;
    std::unique_ptr<QDBusServer> m_server;
    XTimer *m_firstClientTimer;
    QList<QDBusConnection> m_connections;
    QString m_errorString;
};
