#pragma once

#include <QString>

#include <sys/types.h>

// The user's login name, or the number where the user has none.
QString userName(uid_t uid);
