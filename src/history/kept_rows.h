#pragma once
// Completed focus periods whose rows could not be written yet (the database locked past the
// wait, the disk full, the folder read-only), kept in a small file beside the database so
// that they outlive the program until they are written.
#include <filesystem>
#include <vector>

#include "common/result.h"
#include "history/records.h"

namespace tandlet::history {

inline constexpr const char* kKeptRowsFileName = "tandlet-unsaved-sessions.json";

// The rows in the order they were kept; none when the file does not exist.
Result<std::vector<NewFocusSession>> read_kept_rows(const std::filesystem::path& file);

// Replaces the file at once (readable by the user only), or removes it when no row is left.
Status write_kept_rows(const std::filesystem::path& file, const std::vector<NewFocusSession>& rows);

}  // namespace tandlet::history
