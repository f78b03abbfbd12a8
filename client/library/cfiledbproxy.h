#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>

class QTemporaryDir;
class cFileDBInterface;

// Corvalen's side of the library server: starts its own corvdb on a socket in a private
// folder, connects to it peer to peer and hands out the generated interface for calls.
// corvdb's events come out as this object's signals; serverDied tells that corvdb ended
// while connected, after which start() may run again. Releasing the proxy disconnects, and
// corvdb then ends by itself.
class cFileDBProxy : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultStartTimeoutMs = 10000;
    static constexpr int ShutdownTimeoutMs = 3000;

    explicit cFileDBProxy(QObject *parent = nullptr);
    ~cFileDBProxy() override;

    // corvdb beside this program, else the one found on PATH.
    static QString defaultProgram();

    // Starts program with home as its program folder, waits for its ready line and
    // connects. False with errorString() when any step fails.
    bool start(const QString &program, const QString &home, int timeoutMs = DefaultStartTimeoutMs);
    bool isConnected() const;
    QString errorString() const { return m_errorString; }
    // Null until start() succeeded.
    cFileDBInterface *fileDB() const { return m_fileDB.get(); }
    // Hands a query to the server's queue without asking for its result: nobody reads it,
    // and at hundreds of queries a second the replies only crowd both processes' loops.
    // False when no call could be sent.
    bool queueSearch(const QByteArray &query, const QByteArray &guid, qint16 socketIndex);
    qint64 processId() const;
    bool isServerRunning() const;
    // Drops the connection; the server ends by itself once no client remains.
    void disconnectFromServer();

signals:
    void ScanDone(int NumberOfFilesFound);
    void SearchHit(const QByteArray &theQuery, const QByteArray &Hit, short NumberofHits,
                   const QByteArray &GUID, short SocketIndex);
    void Error(short num, const QString &desc);
    void FilesChanged(const QString &sDir);
    void serverDied(const QString &reason);

private slots:
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    bool fail(const QString &message);
    bool waitForReadyLine(int timeoutMs);
    void stopProcess();

    std::unique_ptr<QTemporaryDir> m_folder;
    QProcess *m_process = nullptr;
    QString m_connectionName;
    std::unique_ptr<cFileDBInterface> m_fileDB;
    bool m_leaving = false;
    QString m_errorString;
};
