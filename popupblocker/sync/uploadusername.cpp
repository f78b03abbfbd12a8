/*
 * Turns the login user's registered name into one of letters, digits, "_", "." and "-" for an
 * upload; forUpload picks between that and the fixed administrator id.
 */
#include "uploadusername.h"

#include <pwd.h>
#include <unistd.h>

namespace UploadUserName {

QString registeredName()
{
    // getpwuid hands out storage of its own: it is copied into QStrings here and not freed.
    const passwd *entry = getpwuid(getuid());
    if (!entry)
        return QString();
    const QString fullName = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "")
                                 .section(QLatin1Char(','), 0, 0);
    return fullName.trimmed().isEmpty() ? QString::fromLocal8Bit(entry->pw_name) : fullName;
}

QString fromName(const QString &name)
{
    // Traced: "J. O'Neil" becomes "j. o'neil", then "j._o'neil", then "j._o_neil".
    QString safe = name.toLower();
    safe.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (QChar &c : safe) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             c == QLatin1Char('_') || c == QLatin1Char('.') ||
                             c == QLatin1Char('-');
        if (!allowed)
            c = QLatin1Char('_');
    }
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    safe.truncate(MaxLength);
    return safe.isEmpty() ? QStringLiteral("user") : safe;
}

QString forUpload(bool administrator)
{
    return administrator ? AdministratorId : fromName(registeredName());
}

} // namespace UploadUserName
