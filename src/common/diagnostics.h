#pragma once
// Diagnostic lines on standard error: "<what failed>: <error text>", one line each.
#include <string_view>

namespace tandlet {
void report_failure(std::string_view what, std::string_view error);
}  // namespace tandlet
