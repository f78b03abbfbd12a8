/*
 * Carries a shared file's record over D-Bus as one structure, whose fields both operators must
 * name in the same order and with the same types.
 */
#include "cfile.h"

#include <QDBusArgument>

void cFile::setFileID(qint32 id)
{
    // A flag decides, not the value, because 0 is a valid row number.
    if (m_fileIDSet)
        return;
    m_fileID = id;
    m_fileIDSet = true;
}

QDBusArgument &operator<<(QDBusArgument &argument, const cFile &file)
{
    argument.beginStructure();
    argument << file.fileAvailable() << file.fileInfo() << file.fileHitstring() << file.fileID()
             << file.fileSize() << file.fileName() << file.filePath();
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, cFile &file)
{
    bool available = false;
    QString info;
    QByteArray hitstring;
    qint32 id = 0;
    double size = 0;
    QString name;
    QString path;
    argument.beginStructure();
    argument >> available >> info >> hitstring >> id >> size >> name >> path;
    argument.endStructure();
    // Clears the number's flag: a record already holding 4 would otherwise ignore the 7 just read.
    file = cFile();
    file.setFileAvailable(available);
    file.setFileInfo(info);
    file.setFileHitstring(hitstring);
    file.setFileID(id);
    file.setFileSize(size);
    file.setFileName(name);
    file.setFilePath(path);
    return argument;
}
