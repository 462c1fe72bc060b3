/*
 * Holds a download in a temporary file that has no name in any folder, so one descriptor, owned by
 * the object, is the only way to it. Bytes are added through append and later handed to a sink by
 * read_all, which reads at offsets of its own and so leaves the descriptor's position where it
 * was.
 */
#include "updater/spool_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "common/file_io.h"

namespace tandlet::updater {

namespace {

Error spool_error(const std::string& step, int error) {
    return fail(ErrorKind::Io,
                fmt::format("Update download failed: {}: {}", step, std::strerror(error)));
}

}  // namespace

Result<SpoolFile> SpoolFile::create() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Some file systems have no unnamed files: a named one, removed at once, does the same.
        std::string name = (dir / "tandlet-update.XXXXXX").string();
        // mkostemp fills in the X's inside name itself, so the unlink below removes the file
        // really created.
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return spool_error("creating a temporary file in " + dir.string(), errno);
        ::unlink(name.c_str());
    }
    return SpoolFile(fd);
}

SpoolFile::~SpoolFile() {
    // A moved-from object holds -1, so the descriptor is closed once, by its last owner.
    if (fd_ >= 0) ::close(fd_);
}

Status SpoolFile::append(const char* data, std::size_t size) {
    if (Status written = write_all(fd_, std::string_view(data, size)); !written)
        return with_context(std::move(written),
                            "Update download failed: writing the temporary file: ");
    return {};
}

Status SpoolFile::read_all(const ByteSink& sink) const {
    std::array<char, 1 << 16> buffer;
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return spool_error("reading the temporary file", errno);
        }
        if (n == 0) return {};
        if (Status taken = sink(buffer.data(), static_cast<std::size_t>(n)); !taken) return taken;
        // pread may return less than a full buffer, so the offset advances by what came.
        offset += n;
    }
}

}  // namespace tandlet::updater
