#include "folderacceptance.h"

#include "prompt.h"

#include <QFileInfo>

#include <optional>

namespace {

using FolderAcceptance::Use;

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// A name that is not UTF-8 reaches the program with U+FFFD in place of its bad bytes, and
// under that name no folder exists (a folder truly named with U+FFFD does).
bool lostItsBytes(const QString &path)
{
    return path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path);
}

std::optional<QString> controlReason(const QString &path)
{
    for (const QChar c : path) {
        if (c == u'\r' || c == u'\n')
            return QStringLiteral("its name holds a line break");
        if (c == u'\t')
            return QStringLiteral("its name holds a tab");
        if (isControl(c))
            return QStringLiteral("its name holds a control character");
    }
    return std::nullopt;
}

QString purpose(Use use)
{
    switch (use) {
    case Use::Shared:
        return QStringLiteral("shared");
    case Use::Download:
        return QStringLiteral("the download folder");
    case Use::Temporary:
        return QStringLiteral("the temporary folder");
    }
    return {};
}

// Why the settings cannot keep the folder for that use, with what to do instead.
std::optional<QString> refusal(const QString &path, Use use)
{
    const QString unkept = QStringLiteral(", which the settings cannot keep. Rename the folder, "
                                          "or choose another one.");
    if (const std::optional<QString> reason = controlReason(path))
        return *reason + unkept;
    if (lostItsBytes(path))
        return QStringLiteral("its name is not valid UTF-8") + unkept;
    if (use == Use::Shared && path.contains(u';'))
        return QStringLiteral("its name holds \";\", which separates the shared folders in the "
                              "settings. Rename the folder, or share a folder above it.");
    return std::nullopt;
}

// The name as the box can show it: a line break would split it.
QString shown(QString path)
{
    for (QChar &c : path) {
        if (isControl(c))
            c = QChar::ReplacementCharacter;
    }
    return path;
}

} // namespace

namespace FolderAcceptance {

bool accept(const QString &path, Use use)
{
    const std::optional<QString> reason = refusal(path, use);
    if (!reason)
        return true;
    Prompt::ask({QStringLiteral("Invalid Folder"),
                 QStringLiteral("\"%1\" cannot be %2: %3").arg(shown(path), purpose(use), *reason),
                 Prompt::Buttons::Ok, Prompt::Icon::Warning});
    return false;
}

bool keepable(const QString &path, Use use)
{
    return !refusal(path, use);
}

} // namespace FolderAcceptance
