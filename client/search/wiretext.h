#pragma once

#include <QByteArray>
#include <QString>

// Names and queries travel as bytes: shown and compared as UTF-8, as Latin-1 when they are not
// valid UTF-8.
QString wireText(const QByteArray &bytes);
