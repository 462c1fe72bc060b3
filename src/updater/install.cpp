#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    auto system = [&](const std::string& step) { return install_error(step, failure.cause.text); };
    switch (failure.step) {
        case ReplaceStep::Create:
            return system("creating a file beside " + target.string());
        case ReplaceStep::Write:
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
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail(ErrorKind::Refused,
                    fmt::format("Could not install the update: {} is not writable: {}",
                                folder.string(), std::strerror(errno)));
    return {};
}

Status replace_executable(const fs::path& target, const SpoolFile& contents) {
    struct stat old_stat {};
    if (::stat(target.c_str(), &old_stat) != 0)
        return install_error("reading " + target.string(), std::strerror(errno));
    if (!S_ISREG(old_stat.st_mode))
        return fail(
            ErrorKind::Io,
            fmt::format("Could not install the update: {} is not a regular file", target.string()));
    const fs::path temporary =
        target.parent_path() / fmt::format(".{}.{}.tmp", target.filename().string(), ::getpid());
    auto failure =
        replace_file({.target = target,
                      .temporary = temporary,
                      .mode = old_stat.st_mode & 07777,
                      .write = [&](int fd) {
                          return contents.read_all([&](const char* data, std::size_t size) {
                              return write_all(fd, std::string_view(data, size));
                          });
                      }});
    if (failure) return replace_error(*failure, target);
    return {};
}

}  // namespace tandlet::updater
