#include "kernellocktable.h"

#include "readwholefile.h"

#include <QList>

#include <sys/sysmacros.h>

namespace KernelLockTable {

bool listsLock(const QByteArray &table, dev_t device, ino_t inode)
{
    // A line: "1: FLOCK  ADVISORY  WRITE 1234 00:2f:5678 0 EOF"; a waiter's has "->" after the
    // number. The file is "MAJOR:MINOR:INODE", the first two in hexadecimal.
    const QByteArray file = QByteArray::number(major(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(device), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(inode));
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const qsizetype at = fields.value(1) == "->" ? 6 : 5;
        if (fields.value(at) == file)
            return true;
    }
    return false;
}

std::optional<bool> isLocked(dev_t device, ino_t inode)
{
    const FileRead table = readWholeFile(QStringLiteral("/proc/locks"));
    if (!table.read())
        return std::nullopt;
    return listsLock(table.bytes, device, inode);
}

} // namespace KernelLockTable
