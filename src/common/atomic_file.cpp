#include "common/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tandlet {

namespace {

ReplaceFailure system_failure(ReplaceStep step, int error) {
    return {step, fail(ErrorKind::Io, std::strerror(error))};
}

// mkostemp's template: the temporary name in the target's folder, whatever folder the caller's
// name points into.
std::string temporary_template(const FileReplacement& r) {
    std::string stem =
        r.temporary.empty() ? "." + r.target.filename().string() : r.temporary.filename().string();
    return (r.target.parent_path() / (stem + ".XXXXXX")).string();
}

// The mode the new file gets: the one asked for, else the replaced file's, else the user's own.
mode_t mode_for(const FileReplacement& r) {
    if (r.mode) return *r.mode;
    struct stat existing {};
    if (::stat(r.target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    return 0600;
}

}  // namespace

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::optional<ReplaceFailure> replace_file(const FileReplacement& r) {
    // A fresh file under a random name (O_CREAT | O_EXCL, mode 0600): another user's file or
    // link waiting under a name they could foresee is never opened, followed or renamed.
    std::string temporary = temporary_template(r);
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return system_failure(ReplaceStep::Create, errno);
    // The name is ours alone from here on, so removing it on failure removes only our file.
    auto abandon = [&](ReplaceFailure failure) {
        if (fd >= 0) ::close(fd);
        (void)::unlink(temporary.c_str());
        return failure;
    };
    if (Status written = r.write(fd); !written)
        return abandon({ReplaceStep::Write, std::move(written).take_error()});
    if (::fchmod(fd, mode_for(r)) != 0) return abandon(system_failure(ReplaceStep::Mode, errno));
    if (::fsync(fd) != 0) return abandon(system_failure(ReplaceStep::Sync, errno));
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon(system_failure(ReplaceStep::Close, errno));
    if (::rename(temporary.c_str(), r.target.c_str()) != 0)
        return abandon(system_failure(ReplaceStep::Rename, errno));
    sync_folder(r.target.parent_path());
    return std::nullopt;
}

}  // namespace tandlet
