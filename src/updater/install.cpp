/*
 * Swaps a new executable in for an old one and words the failures for the user. The path comes
 * from install_target, check_replaceable can test its folder early, and replace_executable does
 * the swap. It hands replace_file a callback that copies the spooled bytes into the new file,
 * reads them back through the same descriptor and checks the signature over what it read. A bad
 * signature therefore surfaces as a failed Write step, which replace_error passes on unchanged.
 */
#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/file_io.h"

namespace tandlet::updater {

namespace {

namespace fs = std::filesystem;

Error install_error(const std::string& step, const std::string& cause) {
    return fail(ErrorKind::Io, fmt::format("Could not install the update: {}: {}", step, cause));
}

// The install's words for each step of the replacement.
Error replace_error(const ReplaceFailure& failure, const fs::path& target) {
    // Keeps only the cause's text: whatever kind the cause had, the result is Io.
    auto system = [&](const std::string& step) { return install_error(step, failure.cause.text); };
    switch (failure.step) {
        case ReplaceStep::Create:
            return system("creating a file beside " + target.string());
        case ReplaceStep::Write:
            // A new file that fails its signature says so in the signature's own words.
            if (failure.cause.kind == ErrorKind::Signature) return failure.cause;
            return with_context(failure.cause,
                                "Could not install the update: writing the new program: ");
        case ReplaceStep::Mode:
            return system("setting the mode");
        case ReplaceStep::Sync:
            return system("flushing the new program");
        case ReplaceStep::Close:
            return system("closing the new program");
        case ReplaceStep::Rename:
            return system("replacing " + target.string());
    }
    return failure.cause;
}

}  // namespace

Result<fs::path> install_target(const fs::path& configured) {
    if (!configured.empty()) return configured;
    std::error_code ec;
    fs::path running = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return install_error("finding the running program", ec.message());
    return running;
}

Status check_replaceable(const fs::path& target) {
    const fs::path folder = target.parent_path();
    // Creating and renaming entries takes write and search permission on the folder, not on the
    // target file. AT_EACCESS asks with the effective ids, which the later file calls run under;
    // without it the real ids would be tested.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail(ErrorKind::Refused,
                    fmt::format("Could not install the update: {} is not writable: {}",
                                folder.string(), std::strerror(errno)));
    return {};
}

namespace {

// The digest of everything in `fd`, read from its start.
Result<std::array<std::uint8_t, 64>> digest_of(int fd) {
    Prehash digest;
    std::array<char, 1 << 16> buffer;
    for (off_t offset = 0;;) {
        // pread takes its own offset, so the descriptor's position, left at the end by the writing
        // before it, does not matter and needs no rewind. The descriptor must be open for reading
        // as well as writing.
        ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return fail(ErrorKind::Io,
                        fmt::format("reading the new program back: {}", std::strerror(errno)));
        if (n == 0) return digest.finish();
        digest.update(buffer.data(), static_cast<std::size_t>(n));
        offset += n;
    }
}

}  // namespace

Status replace_executable(const fs::path& target, const SpoolFile& contents, const PublicKey& key,
                          const Signature& signature) {
    struct stat old_stat {};
    if (::stat(target.c_str(), &old_stat) != 0)
        return install_error("reading " + target.string(), std::strerror(errno));
    if (!S_ISREG(old_stat.st_mode))
        return fail(
            ErrorKind::Io,
            fmt::format("Could not install the update: {} is not a regular file", target.string()));
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100755 becomes 0755. A target named app gets the temporary name .app.update.
    auto failure = replace_file({.target = target,
                                 .temporary = fmt::format(".{}.update", target.filename().string()),
                                 .mode = old_stat.st_mode & 07777,
                                 .write = [&](int fd) -> Status {
                                     Status written =
                                         contents.read_all([&](const char* data, std::size_t size) {
                                             return write_all(fd, std::string_view(data, size));
                                         });
                                     if (!written) return written;
                                     // Hashes what the file now holds, not the chunks handed to
                                     // write_all, so it has to follow the copy.
                                     auto digest = TRY(digest_of(fd));
                                     return verify_prehashed(key, signature, digest);
                                 }});
    if (failure) return replace_error(*failure, target);
    return {};
}

}  // namespace tandlet::updater
