#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The key of a file on the network, shared by the search results and the downloads: the
// name's bytes in lower case (ASCII letters only, so every byte keeps its place) followed
// by the size in decimal digits (an unknown size, -1, gives "-1").
QString HitKey(const QByteArray &name, qint64 size);
