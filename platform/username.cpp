/*
 * Looks the user up in the system's user database, falling back to the number.
 */
#include "username.h"

#include <pwd.h>

QString userName(uid_t uid)
{
    passwd entry = {};
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}
