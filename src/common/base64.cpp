/*
 * Converts bytes to Base64 text and back, trimming each buffer once libsodium has filled it.
 */
#include "common/base64.h"

#include <sodium.h>

namespace tandlet {

constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), kVariant), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kVariant);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // Four characters give three bytes; the extra 3 cover a remainder, so 8 characters reserve 9.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given `end`, libsodium can succeed after stopping early, so the comparison refuses leftover
    // text.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n\t", &length,
                          &end, kVariant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace tandlet
