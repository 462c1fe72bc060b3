#pragma once
// Where the focus history lives and how every operation opens it: one connection per call,
// with the busy timeout and the schema in place.
#include <filesystem>

#include "common/result.h"
#include "history/sqlite.h"
#include "platform/platform.h"

namespace tandlet::history {

inline constexpr const char* kDatabaseFileName = "tandlet.sqlite3";
inline constexpr int kBusyTimeoutMs = 5000;

Result<std::filesystem::path> database_path(const platform::App& app);

// Creates the directory and the file when missing; never replaces or removes anything.
Result<Connection> open_store(const platform::App& app);

}  // namespace tandlet::history
