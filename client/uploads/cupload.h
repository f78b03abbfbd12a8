#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

// One upload record: every request the upload server answers, every page it sends and every
// push it answers gets one. It holds what the uploads list shows, the transfer's positions
// (1-based: the first byte of a file is position 1) and open file, its info log and its state
// with the status light that goes with it. The upload manager makes, pumps and ends it.
class cUpload : public QObject
{
    Q_OBJECT

public:
    // States.
    static constexpr qint32 NoWebServer = 0;
    static constexpr qint32 FileNotFound = 1;
    static constexpr qint32 FileNotShared = 2;
    static constexpr qint32 ServerFull = 3;
    static constexpr qint32 MaxPerHost = 4;
    static constexpr qint32 DuplicateRequest = 5;
    static constexpr qint32 BrowserBlocked = 6;
    static constexpr qint32 PushConnecting = 7;
    static constexpr qint32 Accepted = 8;
    static constexpr qint32 EndedBeforeTransfer = 9;
    static constexpr qint32 Sending = 10;
    static constexpr qint32 Incomplete = 12;
    static constexpr qint32 Complete = 13;
    static constexpr qint32 RangeNotSatisfiable = 14;

    // The states of a request answered with a refusal or a page instead of a file.
    static bool isRefusal(qint32 state)
    {
        return (state >= NoWebServer && state <= BrowserBlocked) || state == RangeNotSatisfiable;
    }

    explicit cUpload(QObject *parent = nullptr);
    ~cUpload() override;

    float AveSpeed = 0; // bytes per millisecond
    qint32 upTimeToShow = 0;
    bool upActiveCSocket = false;
    qint16 upSocketNumber = -1;
    qint32 upStatus = 0;
    QString upInfo;
    quint32 upTime = 0;
    float upPercentDone = 0;
    qint64 upStartPos = 0;
    QString upFilename;
    qint32 upStatusIcon = 0;
    qint64 upCurrentPosition = 0;
    qint64 upTotalSize = 0;
    // The last position the transfer sends: the file's last byte, or the end of the range
    // asked for.
    qint64 lastPosition = 0;
    QString upHostAddress;
    qint32 upLocationID = 0;
    QString upLocationName;
    QString upVersion;
    QString upIP;
    QByteArray upRequest;
    qint32 upSelected = 0;
    qint16 upRemove = 0;
    qint16 upResponseCode = 0;

    // The collection key, which the serving socket shares.
    QString key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }

    void InitInfoLine(const QString &text);
    void AddInfoLine(const QString &text);

    // Sets the state with its light code; the final states also set the final figures.
    void UpdateUploadState(qint32 NewState);
    // Speed and remaining time of a running transfer (the list's refresh).
    void UpdateDisplayValues();
    // The Status column: the percentage in state 10 (iconNum then -2), else the state's text.
    QString GetStatus(qint32 &iconNum) const;
    float GetSortStatusValue() const;
    static QString statusText(qint32 state);

    bool upFileOpen() const { return m_file != nullptr; }
    QFile *file() const { return m_file.get(); }
    void setFile(std::unique_ptr<QFile> file) { m_file = std::move(file); }
    void closeFile() { m_file.reset(); }

    // The tick of the last send progress (or of the push's GIV line), for the time-outs.
    quint32 lastProgress = 0;

private:
    void finalFigures();

    QString m_key;
    std::unique_ptr<QFile> m_file;
    qint64 m_samplePosition = 0;
    quint32 m_sampleTick = 0;
};
