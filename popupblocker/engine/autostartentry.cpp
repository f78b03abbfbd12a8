/*
 * Writes or removes the entry at a place taken from an opened OwnFolder, and does neither when the
 * folder did not open.
 */
#include "autostartentry.h"

#include "keptpath.h"
#include "ownfolder.h"
#include "savewholefile.h"

#include <QFile>
#include <QFileInfo>

namespace AutostartEntry {

bool write(const QString &path, const QByteArray &entry)
{
    // Only the write asks for a missing folder to be made.
    const QFileInfo file(path);
    const OwnFolder folder(file.absolutePath(), OwnFolder::Missing::Make);
    return folder.isOpen() &&
           saveWholeFile(folder.placeOf(QFile::encodeName(file.fileName())), path, entry).saved();
}

void remove(const QString &path)
{
    const QFileInfo file(path);
    const OwnFolder folder(file.absolutePath());
    if (folder.isOpen())
        KeptPath::remove(folder.placeOf(QFile::encodeName(file.fileName())));
}

} // namespace AutostartEntry
