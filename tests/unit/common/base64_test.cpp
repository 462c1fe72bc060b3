/*
 * Checks base64 encoding and strict decoding, with each vector run in both directions and
 * malformed inputs expected to yield no value.
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/base64.h"

namespace tandlet {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64_encode(bytes(plain)), encoded) << plain;
        auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, bytes(plain));
    }
    EXPECT_EQ(base64_decode("Zm9v\nYmFy"), bytes("foobar")) << "line breaks are skipped";
    // One rejected form each: a character outside the alphabet, missing padding, padding after a
    // complete group of four, and the URL-safe alphabet.
    for (const char* bad : {"Zm9v!", "Zg", "Zm9vYmFy=", "-_-_"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace tandlet
