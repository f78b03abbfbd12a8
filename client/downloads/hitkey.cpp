/*
 * Joins the lower-cased name and the size: "Song.MP3" and 1200 give "song.mp31200".
 */
#include "hitkey.h"

QString HitKey(const QByteArray &name, qint64 size)
{
    return QString::fromLatin1(name.toLower()) + QString::number(size);
}
