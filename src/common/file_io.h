#pragma once
// Writing to file descriptors, for the stores that write their files themselves.
#include <string_view>

#include "common/result.h"

namespace tandlet {

// Writes all of the text, retrying interrupted writes; a write that takes nothing fails. The
// error text is the system's description of the failure.
Status write_all(int fd, std::string_view text);

}  // namespace tandlet
