#pragma once

#include <QString>

// The name an upload is logged under on the list server: it goes into the remote file name
// and the confirmation address.
namespace UploadUserName {

constexpr qsizetype MaxLength = 64;
inline const QString AdministratorId = QStringLiteral("zykbf");

// The user's full name from the password database (its first comma field), else the login.
QString registeredName();

// Lower case, blanks to "_", every character outside a-z 0-9 _ . - to "_", no leading dots,
// at most 64 characters, "user" when nothing is left.
QString fromName(const QString &name);

// The administrator's id in administrator mode, else the registered name made safe.
QString forUpload(bool administrator);

} // namespace UploadUserName
