#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "common/file_io.h"

namespace tandlet::updater {

namespace {

namespace fs = std::filesystem;

Error install_error(const std::string& step, int error) {
    return fail(fmt::format("Could not install the update: {}: {}", step, std::strerror(error)));
}

// Makes a rename inside `dir` survive a crash.
void sync_directory(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<fs::path> install_target(const fs::path& configured) {
    if (!configured.empty()) return configured;
    std::error_code ec;
    fs::path running = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return install_error("finding the running program", ec.value());
    return running;
}

Status check_replaceable(const fs::path& target) {
    const fs::path folder = target.parent_path();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail(fmt::format("Could not install the update: {} is not writable: {}",
                                folder.string(), std::strerror(errno)));
    return {};
}

Status replace_executable(const fs::path& target, const SpoolFile& contents) {
    struct stat old_stat {};
    if (::stat(target.c_str(), &old_stat) != 0)
        return install_error("reading " + target.string(), errno);
    if (!S_ISREG(old_stat.st_mode))
        return fail(
            fmt::format("Could not install the update: {} is not a regular file", target.string()));
    const mode_t mode = old_stat.st_mode & 07777;

    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return install_error("creating a file beside " + target.string(), errno);
    auto abandon = [&](Error e) -> Status {
        ::close(fd);
        ::unlink(temp.c_str());
        return e;
    };
    Status written = contents.read_all([&](const char* data, std::size_t size) -> Status {
        if (Status s = write_all(fd, std::string_view(data, size)); !s)
            return fail("Could not install the update: writing the new program: " + s.error());
        return {};
    });
    if (!written) return abandon(std::move(written).take_error());
    if (::fchmod(fd, mode) != 0) return abandon(install_error("setting the mode", errno));
    if (::fsync(fd) != 0) return abandon(install_error("flushing the new program", errno));
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return install_error("closing the new program", error);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return install_error("replacing " + target.string(), error);
    }
    sync_directory(target.parent_path());
    return {};
}

}  // namespace tandlet::updater
