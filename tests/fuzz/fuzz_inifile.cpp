// The INI reader: any file reads, writes and reads again to the same lines, byte for byte but
// for a line feed that ends its last line; a new value reads back and leaves every line that
// was there as it was.

#include "fuzzinput.h"
#include "inifile.h"

#include <QFile>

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

// What a save of the file as it was writes: its bytes, with its last line ended.
QByteArray savedUnchanged(const QByteArray &bytes)
{
    const QByteArray bom("\xEF\xBB\xBF");
    qsizetype body = 0;
    while (bytes.mid(body).startsWith(bom))
        body += bom.size();
    if (body < bytes.size() && !bytes.endsWith('\n'))
        return bytes + '\n';
    return bytes;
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
    FuzzInput::require(first.save(written).saved(), "the file is saved");
    FuzzInput::require(readAll(written) == savedUnchanged(bytes), "the file is kept byte for byte");
    IniFile second(written);
    FuzzInput::require(second.lines() == first.lines(), "what is written reads back the same");

    // A value written into it reads back whole; a new section goes after every line there was.
    const QString value = QStringLiteral(" value ");
    const bool newSection = !second.value(QStringLiteral("Fuzz"), QStringLiteral("Key")) &&
                            !second.lines().join(u'\n').contains(u'[');
    second.setValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), value);
    FuzzInput::require(second.save().saved(), "the changed file is saved");
    FuzzInput::require(IniFile(written).value(QStringLiteral("Fuzz"), QStringLiteral("Key")) ==
                           value,
                       "a written value reads back");
    if (newSection)
        FuzzInput::require(readAll(written).startsWith(savedUnchanged(bytes)),
                           "the lines that were there are kept");
    return 0;
}
