/*
 * Loops because write may take only part of a buffer; empty text succeeds without a call.
 */
#include "common/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tandlet {

Status write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) return fail("failed to write whole buffer");
        // Taking 3 of 10 bytes leaves 7 for the next round.
        text.remove_prefix(size_t(n));
    }
    return {};
}

}  // namespace tandlet
