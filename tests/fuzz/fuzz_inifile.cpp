// The INI reader: any file reads, writes and reads again to the same lines, and takes a new
// value; a UTF-8 file with plain line ends is written back byte for byte, without the
// byte-order mark of its start only.

#include "fuzzinput.h"
#include "inifile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

QString scratchFile(const char *name)
{
    return FuzzInput::scratch().filePath(QString::fromLatin1(name));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isPlainUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError() && !bytes.contains('\r') && !bytes.contains('\0') &&
           (bytes.isEmpty() || bytes.endsWith('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzInput::whole(data, size);
    const QString original = scratchFile("original.ini");
    const QString written = scratchFile("written.ini");
    {
        QFile file(original);
        FuzzInput::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                               file.write(bytes) == bytes.size(),
                           "the scratch file is written");
    }
    const IniFile first(original);
    FuzzInput::require(first.save(written), "the file is saved");
    IniFile second(written);
    FuzzInput::require(second.lines() == first.lines(), "what is written reads back the same");

    // A value written into it reads back whole.
    const QString value = QStringLiteral(" value ");
    second.setValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), value);
    FuzzInput::require(second.save(), "the changed file is saved");
    FuzzInput::require(IniFile(written).value(QStringLiteral("Fuzz"), QStringLiteral("Key")) ==
                           value,
                       "a written value reads back");
    FuzzInput::require(first.save(written), "the file is saved again");

    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes;
    if (isPlainUtf8(body))
        FuzzInput::require(readAll(written) == body, "a plain UTF-8 file is kept byte for byte");
    return 0;
}
