#pragma once
// Raw image bytes travel in driver answers as Base64.
#include <cstdint>
#include <string>
#include <vector>

namespace tandlet::headless {
std::string base64(const std::vector<uint8_t>& bytes);
}  // namespace tandlet::headless
