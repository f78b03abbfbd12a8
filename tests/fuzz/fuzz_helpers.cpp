// The header helpers on any request text: a header's value and the first line are parts of
// the text, and an extension is never longer than the name.

#include "fuzzinput.h"
#include "modglobalthings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = FuzzInput::whole(data, size);
    for (const QByteArray &name : {QByteArray("range:"), QByteArray("user-agent:"),
                                   QByteArray("x-gnutella-content-urn:"), QByteArray()}) {
        const QByteArray value = modGlobalThings::GetHeaderValue(text.toLower(), name);
        FuzzInput::require(text.toLower().contains(value), "a header value is part of the text");
    }
    FuzzInput::require(text.startsWith(modGlobalThings::GetFirstLine(text)),
                       "the first line starts the text");
    const QString name = QString::fromLatin1(text);
    FuzzInput::require(modGlobalThings::GetExtension(name).size() <= name.size(),
                       "an extension is part of the name");
    modGlobalThings::StringToLong(text);
    return 0;
}
