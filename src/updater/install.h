#pragma once
// Puts a verified executable in place of the running one in a single step: a temporary file
// beside it, written and flushed to disk, given the old file's mode, then renamed over it.
#include <filesystem>

#include "common/result.h"
#include "updater/minisign.h"
#include "updater/spool_file.h"

namespace tandlet::updater {

// The executable an install replaces: `configured` when set, else the running program.
Result<std::filesystem::path> install_target(const std::filesystem::path& configured);

// Fails, naming the folder, when `target`'s folder does not let this process create and
// rename files in it: said before a download instead of at the final rename.
Status check_replaceable(const std::filesystem::path& target);

// The bytes are read back from the new file and checked against `signature` once more just
// before the rename: what is put in place is exactly what the release key signed.
Status replace_executable(const std::filesystem::path& target, const SpoolFile& contents,
                          const PublicKey& key, const Signature& signature);

}  // namespace tandlet::updater
