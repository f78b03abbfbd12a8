#pragma once

#include "cdownloadserver.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The text of downloads.txt: one group a download, a head line "File=name;temp;size" and one
// "Server=" line a source, the current source first; lines end in CR LF. Names are the
// network's bytes, unchanged.
namespace DownloadsFile {

struct Entry
{
    QByteArray name;
    QString tempFileName;
    qint64 size = -1;
    QList<cDownloadServer> sources; // the current one first
};

QByteArray write(const QList<Entry> &entries);

// The groups that read whole. A damaged group (a line without "=", a bad number, no source,
// anything else) is skipped, with a line in skipped saying why. A name and its temporary
// name in tempFolder, the folder of this run's temporary files, are told apart whatever both
// hold; in other folders nearly always.
QList<Entry> read(const QByteArray &text, QStringList *skipped = nullptr,
                  const QString &tempFolder = QString());

} // namespace DownloadsFile
