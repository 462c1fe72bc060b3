#pragma once
// Tandlet's folders and files hold the user's history and preferences, which are nobody
// else's business: folders it makes are 0700 and files it makes anew 0600, whatever the umask.
// What already exists keeps the mode the user gave it.
#include <filesystem>
#include <system_error>

namespace tandlet {

// Makes `dir` and any missing folder above it, each new one 0700; existing folders are left
// as they are. The error, if any, is the system's.
std::error_code create_private_directories(const std::filesystem::path& dir);

// Creates `file` empty and 0600 unless it exists already (then it is left alone), so that a
// library that creates files with its own mode finds it there. Its folder must exist.
std::error_code create_private_file(const std::filesystem::path& file);

}  // namespace tandlet
