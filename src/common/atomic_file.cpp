#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tandlet {

namespace {

ReplaceFailure system_failure(ReplaceStep step, int error) {
    return {step, fail(ErrorKind::Io, std::strerror(error))};
}

}  // namespace

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

std::optional<ReplaceFailure> replace_file(const FileReplacement& r) {
    // O_NOFOLLOW: a link planted at the temporary name is not followed to another file.
    int fd =
        ::open(r.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return system_failure(ReplaceStep::Create, errno);
    // unlink, not remove: a directory standing at the temporary path is not ours to delete.
    auto abandon = [&](ReplaceFailure failure) {
        if (fd >= 0) ::close(fd);
        (void)::unlink(r.temporary.c_str());
        return failure;
    };
    if (Status written = r.write(fd); !written)
        return abandon({ReplaceStep::Write, std::move(written).take_error()});
    if (r.mode && ::fchmod(fd, *r.mode) != 0)
        return abandon(system_failure(ReplaceStep::Mode, errno));
    if (::fsync(fd) != 0) return abandon(system_failure(ReplaceStep::Sync, errno));
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon(system_failure(ReplaceStep::Close, errno));
    if (::rename(r.temporary.c_str(), r.target.c_str()) != 0)
        return abandon(system_failure(ReplaceStep::Rename, errno));
    sync_folder(r.target.parent_path());
    return std::nullopt;
}

}  // namespace tandlet
