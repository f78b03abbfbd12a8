#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

class QDBusArgument;

// One shared file as handed to the client: a copy of one row of the file table.
class cFile
{
public:
    bool fileAvailable() const { return m_fileAvailable; }
    void setFileAvailable(bool available) { m_fileAvailable = available; }
    QString fileInfo() const { return m_fileInfo; }
    void setFileInfo(const QString &info) { m_fileInfo = info; }
    QByteArray fileHitstring() const { return m_fileHitstring; }
    void setFileHitstring(const QByteArray &hitstring) { m_fileHitstring = hitstring; }
    qint32 fileID() const { return m_fileID; }
    // The row number is given once; later assignments are ignored.
    void setFileID(qint32 id);
    double fileSize() const { return m_fileSize; }
    void setFileSize(double size) { m_fileSize = size; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

private:
    bool m_fileAvailable = false;
    QString m_fileInfo;
    QByteArray m_fileHitstring;
    qint32 m_fileID = 0;
    bool m_fileIDSet = false;
    double m_fileSize = 0;
    QString m_fileName;
    QString m_filePath;
};

Q_DECLARE_METATYPE(cFile)

QDBusArgument &operator<<(QDBusArgument &argument, const cFile &file);
const QDBusArgument &operator>>(const QDBusArgument &argument, cFile &file);
