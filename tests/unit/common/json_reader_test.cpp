/*
 * Checks the two JSON entry points, read_json, which keeps key order, and read_sorted_json, which
 * sorts keys. Accepted texts are compared with what Json::parse gives or with their dumped form,
 * while rejected ones are checked by their message, down to line and column. The NUL and depth
 * tables run through both functions, so the two must report identical errors. Columns count from 1
 * and start again after a line break.
 */
#include "common/json_reader.h"

#include <gtest/gtest.h>

#include <string>

using namespace tandlet;

namespace {

using namespace std::string_literals;

// `levels` arrays inside one another around `inner`.
std::string nested(std::size_t levels, const std::string& inner = "") {
    // With the default inner text the innermost array is empty, so nested(2) is "[[]]".
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(JsonReader, ReadsOneValueWithWhiteSpaceAround) {
    for (const char* text : {"{}", " [1, \"a\", null] \n", "\"text\"", "-2.5e3", "\t true\r\n"}) {
        auto value = read_json(text);
        ASSERT_TRUE(value.ok()) << text << ": " << value.error();
        EXPECT_EQ(*value, Json::parse(text)) << text;
    }
}

TEST(JsonReader, KeepsOrderOrSortsAndTheLaterDuplicateCounts) {
    // The later "b" replaces the value but keeps the first one's place, so the ordered dump starts
    // with b:3.
    const std::string text = R"({"b":1,"a":2,"b":3})";
    auto ordered = read_json(text);
    ASSERT_TRUE(ordered.ok());
    EXPECT_EQ(ordered->dump(), R"({"b":3,"a":2})");
    auto sorted = read_sorted_json(text);
    ASSERT_TRUE(sorted.ok());
    EXPECT_EQ(sorted->dump(), R"({"a":2,"b":3})");
}

// A NUL byte is a character like any other: the parser alone would stop there and accept
// what came before.
TEST(JsonReader, NulBytesMakeTheTextInvalid) {
    struct Case {
        std::string text;
        std::string error;
    };
    for (const auto& c : {
             Case{"{\"a\":1}\0garbage"s, "parse error at line 1, column 8: unexpected NUL byte"},
             Case{"{\n  \"a\": 1\n}\n\0\0\0"s,
                  "parse error at line 4, column 1: unexpected NUL byte"},
             Case{"12\0"s, "parse error at line 1, column 3: unexpected NUL byte"},
             Case{"\"ab\0c\""s, "parse error at line 1, column 4: unexpected NUL byte"},
             Case{"{\"a\":\0}"s, "parse error at line 1, column 6: unexpected NUL byte"},
             Case{"\0"s, "parse error at line 1, column 1: unexpected NUL byte"},
         }) {
        auto json = read_json(c.text);
        ASSERT_FALSE(json.ok()) << c.error;
        EXPECT_EQ(json.error(), c.error);
        auto sorted = read_sorted_json(c.text);
        ASSERT_FALSE(sorted.ok()) << c.error;
        EXPECT_EQ(sorted.error(), c.error);
    }
}

TEST(JsonReader, AFaultBeforeTheNulIsTheOneReported) {
    auto value = read_json("{\"a\" 1}\0"s);
    ASSERT_FALSE(value.ok());
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the parser's wording open.
    EXPECT_EQ(value.error().rfind("parse error at line 1, column 6: syntax error", 0), 0u)
        << value.error();
}

TEST(JsonReader, DescriptionsCarryNoExceptionTag) {
    for (const char* text : {"", "{\"a\":", "1e999", "[1,]"}) {
        auto value = read_json(text);
        ASSERT_FALSE(value.ok()) << text;
        EXPECT_EQ(value.error().find("[json.exception"), std::string::npos) << value.error();
    }
    EXPECT_EQ(read_json("").error().rfind("parse error at line 1, column 1: ", 0), 0u);
    EXPECT_NE(read_json("1e999").error().find("number overflow"), std::string::npos);
}

TEST(JsonReader, NestingIsBoundedWhereverTheDeepValueSits) {
    // Exactly kMaxJsonDepth levels still pass, and an object counts as a level just as an array
    // does.
    EXPECT_TRUE(read_json(nested(kMaxJsonDepth)).ok());
    EXPECT_TRUE(read_json(nested(kMaxJsonDepth - 1, "{\"a\":1}")).ok());

    struct Case {
        std::string text;
        std::string error;
    };
    const std::string too_deep = "nested deeper than 256 levels";
    for (const auto& c : {
             Case{nested(kMaxJsonDepth + 1), "parse error at line 1, column 257: " + too_deep},
             Case{nested(kMaxJsonDepth - 1, "{\"a\":{}}"),
                  "parse error at line 1, column 261: " + too_deep},
             // Brackets and escaped quotes inside strings are not levels.
             Case{"{\"[\\\"[\": \n" + nested(kMaxJsonDepth + 1) + "}",
                  "parse error at line 2, column 256: " + too_deep},
             // A request nested 48,000 levels under a key nobody reads.
             Case{R"({"op":"tick","ignored":)" + nested(48000) + "}",
                  "parse error at line 1, column 279: " + too_deep},
         }) {
        auto json = read_json(c.text);
        ASSERT_FALSE(json.ok());
        EXPECT_EQ(json.error(), c.error);
        auto sorted = read_sorted_json(c.text);
        ASSERT_FALSE(sorted.ok());
        EXPECT_EQ(sorted.error(), c.error);
    }
    // Deep text that goes wrong before the limit is a syntax error, where it went wrong.
    auto broken = read_json("[[x" + nested(1000));
    // The 1000 further brackets would pass the limit, but the x at column 3 comes first and
    // decides the error.
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().rfind("parse error at line 1, column 3: syntax error", 0), 0u)
        << broken.error();
}

TEST(JsonReader, DeepTextInsideAStringIsJustText) {
    const std::string text = "[\"" + std::string(100000, '[') + "\"]";
    auto value = read_json(text);
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ((*value)[0].get<std::string>().size(), 100000u);
}

}  // namespace
