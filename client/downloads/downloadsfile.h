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
// anything else) is skipped, with a line in skipped saying why.
QList<Entry> read(const QByteArray &text, QStringList *skipped = nullptr);

} // namespace DownloadsFile
