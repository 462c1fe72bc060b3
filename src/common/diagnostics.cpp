#include "common/diagnostics.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tandlet {

void report_failure(std::string_view what, std::string_view error) {
    // One write per line so that lines from several threads never interleave.
    std::string line;
    line.reserve(what.size() + error.size() + 3);
    line.append(what).append(": ").append(error).push_back('\n');
    static std::mutex stderr_mutex;
    std::lock_guard lock(stderr_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tandlet
