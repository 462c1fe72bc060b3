/*
 * Pins how typed values are taken out of parsed JSON and which fault is reported when that fails.
 * Texts go through read_json, then either field_value, which converts a value already in hand, or
 * read_field, which looks a key up in an object first. The results carry a value, a fault and a
 * pointer to the JSON that was found, and the tests check these separately.
 */
#include "common/json_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/json_reader.h"

namespace tandlet {
namespace {

Json parsed(const char* text) {
    auto value = read_json(text);
    EXPECT_TRUE(value) << text;
    // A text that doesn't parse records a failure but doesn't stop the test; the caller goes on
    // with a null Json instead of dereferencing an empty result.
    return value ? *value : Json();
}

// Integers as written: a fraction or an exponent is another type, never rounded into range.
TEST(JsonField, IntegersAreTakenOnlyAsWrittenAndInRange) {
    struct Case {
        const char* text;
        std::optional<uint32_t> as_u32;
        FieldFault u32_fault;
        std::optional<int64_t> as_i64;
    };
    // 4294967295 is the largest uint32_t, so 4294967296 is OutOfRange there yet still fits
    // int64_t. 18446744073709551615 is 2^64 - 1 and fits neither.
    const Case cases[] = {
        {"0", 0u, FieldFault::None, 0},
        {"4294967295", 4294967295u, FieldFault::None, 4294967295},
        {"4294967296", std::nullopt, FieldFault::OutOfRange, 4294967296},
        {"-1", std::nullopt, FieldFault::OutOfRange, -1},
        {"18446744073709551615", std::nullopt, FieldFault::OutOfRange, std::nullopt},
        {"3.0", std::nullopt, FieldFault::WrongType, std::nullopt},
        {"1e3", std::nullopt, FieldFault::WrongType, std::nullopt},
        {"\"7\"", std::nullopt, FieldFault::WrongType, std::nullopt},
        {"true", std::nullopt, FieldFault::WrongType, std::nullopt},
        {"null", std::nullopt, FieldFault::WrongType, std::nullopt},
    };
    for (const Case& c : cases) {
        // The value needs a name: found is compared with its address below, so it has to outlive
        // both conversions.
        const Json value = parsed(c.text);
        const auto u32 = field_value<uint32_t>(value);
        EXPECT_EQ(u32.value, c.as_u32) << c.text;
        EXPECT_EQ(u32.fault, c.u32_fault) << c.text;
        EXPECT_EQ(u32.found, &value) << c.text;
        EXPECT_EQ(field_value<int64_t>(value).value, c.as_i64) << c.text;
    }
}

TEST(JsonField, OtherTypesAreTakenOnlyFromTheirOwnJsonType) {
    const Json object = parsed(R"({"s": "text", "b": false, "n": 2.5, "i": 3, "z": null})");
    EXPECT_EQ(read_field<std::string>(object, "s").value, std::optional<std::string>("text"));
    EXPECT_EQ(read_field<bool>(object, "b").value, std::optional<bool>(false));
    EXPECT_EQ(read_field<double>(object, "n").value, std::optional<double>(2.5));
    // An integer is accepted where a double is asked for, though the reverse, 3.0 as an integer,
    // is WrongType.
    EXPECT_EQ(read_field<double>(object, "i").value, std::optional<double>(3.0));
    EXPECT_EQ(read_field<bool>(object, "i").fault, FieldFault::WrongType);
    EXPECT_EQ(read_field<std::string>(object, "z").fault, FieldFault::WrongType);
    EXPECT_EQ(read_field<std::string>(object, "b").fault, FieldFault::WrongType);
}

TEST(JsonField, AMissingKeyOrNoObjectIsMissingWithNothingFound) {
    for (const char* text : {R"({"a": 1})", "[1, 2]", "\"b\"", "null"}) {
        const auto field = read_field<uint32_t>(parsed(text), "b");
        EXPECT_EQ(field.fault, FieldFault::Missing) << text;
        EXPECT_EQ(field.found, nullptr) << text;
        EXPECT_FALSE(field) << text;
    }
}

}  // namespace
}  // namespace tandlet
