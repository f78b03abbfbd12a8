#pragma once

#include "cfile.h"
#include "cfilerow.h"
#include "cquery.h"

// Names shared by corvdb and its clients.
namespace CorvDB {
inline constexpr auto ObjectPath = "/cFileDB";
inline constexpr auto InterfaceName = "org.corvalen.CorvDB.cFileDB";
// The line corvdb prints on its standard output once it accepts connections.
inline constexpr auto ReadyLine = "corvdb ready";

// Error replies of calls that fail.
inline constexpr auto ErrorFailed = "org.corvalen.CorvDB.Error.Failed";
inline constexpr auto ErrorNoWatcher = "org.corvalen.CorvDB.Error.NoWatcher";

// Makes the records known to QtDBus; call once per process before the first call.
void registerTypes();
} // namespace CorvDB
