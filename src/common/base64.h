#pragma once
// Base64 (the original alphabet, with padding), by libsodium.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandlet {

std::string base64_encode(const std::vector<std::uint8_t>& bytes);

// The decoded bytes, or nothing when `text` is not Base64. Blanks and line breaks are skipped.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace tandlet
