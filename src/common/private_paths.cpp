/*
 * Creates owner-only folders and files, setting each mode again after creation because mkdir and
 * open apply the umask.
 */
#include "common/private_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tandlet {

namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr mode_t kPrivateFile = 0600;

// Call it right after the failing call, before another can change errno.
std::error_code last_error() {
    return {errno, std::system_category()};
}

}  // namespace

std::error_code create_private_directories(const std::filesystem::path& dir) {
    std::filesystem::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        // For "/a/b/" only "/a" and "/a/b" are made: the root and the empty part after the last
        // slash are skipped.
        if (part.empty() || part == prefix.root_path() || part == "." || part == "..") continue;
        if (::mkdir(prefix.c_str(), kPrivateFolder) == 0) {
            // The umask can only take bits away, but one that took the owner's would leave a
            // folder Tandlet cannot use.
            if (::chmod(prefix.c_str(), kPrivateFolder) != 0) return last_error();
            continue;
        }
        // A name already taken is fine if it leads to a folder; stat follows links, so a link to
        // one passes.
        if (errno != EEXIST) return last_error();
        struct stat info {};
        if (::stat(prefix.c_str(), &info) != 0) return last_error();
        if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    }
    return {};
}

std::error_code create_private_file(const std::filesystem::path& file) {
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateFile);
    // O_EXCL makes an existing name fail with EEXIST, which counts as success here.
    if (fd < 0) return errno == EEXIST ? std::error_code{} : last_error();
    std::error_code error;
    // The error is saved before close, which may overwrite errno.
    if (::fchmod(fd, kPrivateFile) != 0) error = last_error();
    ::close(fd);
    return error;
}

}  // namespace tandlet
