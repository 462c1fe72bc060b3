#pragma once
// Replacing a file so that a crash leaves either the old or the new one, never a mix: the new
// contents go to a temporary file beside it, are flushed to disk, renamed over the old file,
// and the folder is flushed so that the rename itself survives.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace tandlet {

// Where a replacement stopped, so that each caller can say it in its own words.
enum class ReplaceStep { Create, Write, Mode, Sync, Close, Rename };

struct ReplaceFailure {
    ReplaceStep step;
    Error cause;  // the writer's own error, or the system's description of the failure
};

struct FileReplacement {
    std::filesystem::path target;
    // The start of the temporary file's name; the file is made in the target's folder under
    // this name and a random suffix, created anew, so that nothing planted under a name
    // known beforehand is opened or followed. Empty: the target's name after a dot. The file
    // is removed when the replacement fails.
    std::filesystem::path temporary;
    // The exact mode of the new file; without one, the mode of the file it replaces, or 0600
    // when there is none (a file the program creates is its user's alone).
    std::optional<mode_t> mode;
    // Writes the contents; the descriptor is open for reading too, so that a writer can check
    // what it wrote before it is put in place.
    std::function<Status(int fd)> write;
};

// Nothing when the target now holds what `write` wrote.
std::optional<ReplaceFailure> replace_file(const FileReplacement& replacement);

// Flushes a folder's entries (a rename inside it) to disk; failures are ignored, as the
// rename has already happened.
void sync_folder(const std::filesystem::path& folder);

}  // namespace tandlet
