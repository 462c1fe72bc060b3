#pragma once
// A download's bytes kept on disk rather than in memory until they have been verified: an
// unnamed file in the temporary folder, readable only by this process and gone when closed.
#include <cstddef>
#include <functional>

#include "common/result.h"

namespace tandlet::updater {

using ByteSink = std::function<Status(const char* data, std::size_t size)>;

class SpoolFile {
  public:
    static Result<SpoolFile> create();

    SpoolFile(SpoolFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    SpoolFile& operator=(SpoolFile&&) = delete;
    SpoolFile(const SpoolFile&) = delete;
    ~SpoolFile();

    Status append(const char* data, std::size_t size);
    // Hands every byte written so far to `sink`, in order, in pieces.
    Status read_all(const ByteSink& sink) const;

  private:
    explicit SpoolFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace tandlet::updater
