// The MP3 reader on any file: a description is made or refused, never read past the file.

#include "fuzzinput.h"
#include "modmp3new.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = FuzzInput::whole(data, size);
    // Files below the reader's minimum length are refused before they are read.
    if (bytes.size() < modMP3New::MinimumFileLength)
        bytes.append(QByteArray(modMP3New::MinimumFileLength - bytes.size(), '\0'));
    for (const bool withPlayTime : {true, false}) {
        QBuffer device(&bytes);
        FuzzInput::require(device.open(QIODevice::ReadOnly), "the buffer opens");
        modMP3New reader;
        reader.describe(device, withPlayTime);
    }
    return 0;
}
