#pragma once

#include <QString>

// Header values as a person reads them: the MIME encoded words of a header
// ("=?UTF-8?Q?J=C3=BCrgen?=", B or Q, any charset QStringDecoder knows) decoded, the blanks
// between two adjacent encoded words dropped. A word in an unknown charset, or one that
// does not decode, stays as it stands.
QString decodeEncodedWords(const QString &value);
