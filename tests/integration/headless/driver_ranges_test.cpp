// Every numeric request field takes its type's whole range, exactly, and refuses what lies
// beyond with the field's own error text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/base64.h"
#include "pet/pet_sprite.h"
#include "support/driver_fixture.h"
#include "whole_number.h"

using namespace tandlet;

namespace {

using DriverRanges = test_support::HeadlessDriverTest;

// The limits are kept as text so that they reach the request digit for digit. The values just
// beyond the 64-bit limits could not be held in an integer of that type at all.
constexpr const char* kU64Max = "18446744073709551615";
constexpr const char* kU64Beyond = "18446744073709551616";
constexpr const char* kI64Min = "-9223372036854775808";
constexpr const char* kI64Max = "9223372036854775807";
constexpr const char* kI64Below = "-9223372036854775809";
constexpr const char* kI64Beyond = "9223372036854775808";
constexpr const char* kDoubleMax = "1.7976931348623157e308";

// A request with one field's value left open as "@".
std::string with_value(std::string request, const std::string& value) {
    // Works on its own copy, so one template serves many values. A request without the mark would
    // make replace throw, because find then returns npos.
    return request.replace(request.find('@'), 1, value);
}

// The arguments are spliced in as raw JSON, which lets the caller put the mark inside any one of
// them while the rest stays valid.
std::string monitor_request(const std::string& position, const std::string& size,
                            const std::string& work_position, const std::string& work_size,
                            const std::string& scale = "1") {
    return R"({"op":"monitors","monitors":[{"name":"m","position":)" + position + R"(,"size":)" +
           size + R"(,"workArea":{"position":)" + work_position + R"(,"size":)" + work_size +
           R"(},"scaleFactor":)" + scale + R"(,"primary":true}]})";
}

TEST_F(DriverRanges, EachFieldTakesItsTypesLimitsAndRefusesBeyond) {
    const std::string xy = R"({"x":0,"y":0})";
    const std::string wh = R"({"width":1,"height":1})";
    const std::string rect = R"({"x":0,"y":0,"width":1,"height":1})";
    struct Field {
        // The path as the error text quotes it, not a unique label: position.x appears both for a
        // monitor and for a tray event.
        std::string name;
        std::string request;              // "@" marks the field
        std::vector<std::string> ok;      // its type's limits
        // For a field of type double this list is empty, and the error below is then unused.
        std::vector<std::string> over;    // just beyond them
        std::string over_error;           // their refusal
        // Empty for signed fields and doubles, where -1 is an ordinary value and the check is
        // skipped.
        std::string negative_error = "";  // the refusal of -1, for unsigned fields
    };
    // This field has one text for fractions, negative values and values that are too large, while
    // the other unsigned fields report a negative value separately.
    const std::string n_error = "field `n` must be a whole number from 0";
    // The number 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Here
    // it need only be accepted; that it also arrives unrounded is checked by the render test
    // below. The rows for 32-bit fields step over their limits by one, as in 4294967295 and
    // 4294967296.
    const std::vector<Field> fields = {
        {"n",
         R"({"op":"render","species":"fox","behavior":"walk","n":@})",
         {"0", "9007199254740993", kU64Max},
         {kU64Beyond, "1.5", "-0.5"},
         n_error,
         n_error},
        // The whole count would never finish, so only the refusals and 0 are driven here.
        {"count",
         R"({"op":"tick","count":@})",
         {"0"},
         {kU64Beyond, "0.5"},
         "field `count` must be an integer",
         "field `count` must not be negative"},
        {"wallMs",
         R"({"op":"clock","wallMs":@})",
         {kI64Min, kI64Max},
         {kI64Below, kI64Beyond, "1.5"},
         "field `wallMs` must be an integer"},
        {"monoMs",
         R"({"op":"clock","monoMs":@})",
         {kI64Min, kI64Max},
         {kI64Below, kI64Beyond},
         "field `monoMs` must be an integer"},
        {"ms",
         R"({"op":"advance","ms":@})",
         {kI64Min, kI64Max},
         {kI64Below, kI64Beyond},
         "field `ms` must be an integer"},
        {"position.x",
         monitor_request(R"({"x":@,"y":0})", wh, xy, wh),
         {"-2147483648", "2147483647"},
         {"-2147483649", "2147483648", "0.5"},
         "field `position.x` must be an integer"},
        {"position.y",
         monitor_request(R"({"x":0,"y":@})", wh, xy, wh),
         {"-2147483648", "2147483647"},
         {"-2147483649", "2147483648"},
         "field `position.y` must be an integer"},
        {"size.width",
         monitor_request(xy, R"({"width":@,"height":1})", xy, wh),
         {"0", "4294967295"},
         {"4294967296"},
         "field `size.width` must be an integer",
         "field `size.width` must not be negative"},
        {"size.height",
         monitor_request(xy, R"({"width":1,"height":@})", xy, wh),
         {"0", "4294967295"},
         {"4294967296"},
         "field `size.height` must be an integer",
         "field `size.height` must not be negative"},
        {"workArea.position.x",
         monitor_request(xy, wh, R"({"x":@,"y":0})", wh),
         {"-2147483648", "2147483647"},
         {"-2147483649", "2147483648"},
         "field `workArea.position.x` must be an integer"},
        {"workArea.position.y",
         monitor_request(xy, wh, R"({"x":0,"y":@})", wh),
         {"-2147483648", "2147483647"},
         {"-2147483649", "2147483648"},
         "field `workArea.position.y` must be an integer"},
        {"workArea.size.width",
         monitor_request(xy, wh, xy, R"({"width":@,"height":1})"),
         {"0", "4294967295"},
         {"4294967296"},
         "field `workArea.size.width` must be an integer",
         "field `workArea.size.width` must not be negative"},
        {"workArea.size.height",
         monitor_request(xy, wh, xy, R"({"width":1,"height":@})"),
         {"0", "4294967295"},
         {"4294967296"},
         "field `workArea.size.height` must be an integer",
         "field `workArea.size.height` must not be negative"},
        // Fields of type double: every JSON number is one of their values.
        {"monitor.scaleFactor",
         monitor_request(xy, wh, xy, wh, "@"),
         {kDoubleMax, "-1e-308", kU64Beyond},
         {},
         ""},
        {"red",
         R"({"op":"accent","red":@,"green":0,"blue":0,"alpha":1})",
         {kDoubleMax, "-1.7976931348623157e308"},
         {},
         ""},
        {"alpha", R"({"op":"accent","red":0,"green":0,"blue":0,"alpha":@})", {kDoubleMax}, {}, ""},
        {"position.x",
         R"({"op":"trayEvent","button":"left","state":"up","kind":"enter",)"
         R"("position":{"x":@,"y":0},"rect":)" +
             rect + "}",
         {kDoubleMax, "-1.7976931348623157e308"},
         {},
         ""},
        {"windowX",
         R"({"op":"desktopPetMouse","type":"down","windowX":@,"windowY":0,"screenX":0,)"
         R"("screenY":0})",
         {kDoubleMax, "-1.7976931348623157e308"},
         {},
         ""},
        {"frame.x",
         R"({"op":"mainScreen","screen":{"frame":{"x":@,"y":0,"width":1,"height":1},)"
         R"("visibleFrame":)" +
             rect +
             R"(,"safeAreaInsets":{"top":0,"left":0,"bottom":0,)"
             R"("right":0}}})",
         {kDoubleMax, "-1.7976931348623157e308"},
         {},
         ""},
    };
    // Each row goes through up to four rounds on the same driver: accepted limits, values beyond
    // them, -1 where it is refused, and a number in quotes.
    for (const Field& f : fields) {
        for (const auto& value : f.ok) {
            const std::string line = with_value(f.request, value);
            // Replies differ from op to op, so an accepted value is recognised by the lack of an
            // error. The reply is the last line, after any events.
            EXPECT_FALSE(send(line).back().contains("err")) << line;
        }
        for (const auto& value : f.over) {
            const std::string line = with_value(f.request, value);
            // The reply must equal this object exactly, so both the wording and the absence of
            // further keys are fixed.
            EXPECT_EQ(send(line).back(), Json({{"err", f.over_error}})) << line;
        }
        if (!f.negative_error.empty()) {
            const std::string line = with_value(f.request, "-1");
            EXPECT_EQ(send(line).back(), Json({{"err", f.negative_error}})) << line;
        }
        // The text 7 would be a valid value for these fields, so the refusal is due to the quotes
        // alone. Whole-number and double fields share this wording.
        const std::string text = with_value(f.request, R"("7")");
        EXPECT_EQ(send(text).back(), Json({{"err", "field `" + f.name + "` must be a number"}}))
            << text;
    }
}

TEST_F(DriverRanges, RenderDrawsTheFrameOfTheExactCounter) {
    // Computes the expected picture straight from the sprite code, with the counter passed as an
    // integer. The remaining arguments have to match what the render op uses when a request leaves
    // them out, or the pictures would differ for another reason.
    auto frame_of = [](uint64_t n) {
        return base64_encode(
            pet::pet_rgba_frame(settings::PetSpecies::Fox, pet::PetBehavior::Walk, n, std::nullopt,
                                settings::default_app_settings().pixel_theme, false)
                .rgba);
    };
    // Above 2^53 a double cannot tell neighbouring counters apart, and their frames differ.
    for (uint64_t n : {uint64_t(9007199254740993u), uint64_t(18446744073709551615u)}) {
        // Guards the test itself. As a double, 2^53 + 1 becomes 2^53, which is n - 1; if those two
        // frames were alike, the comparison below could not notice the rounding.
        ASSERT_NE(frame_of(n), frame_of(n - 1)) << n;
        const std::string line =
            R"({"op":"render","species":"fox","behavior":"walk","n":)" + std::to_string(n) + "}";
        // Equal pictures mean that the counter kept its last digit all the way from the JSON text
        // to the drawing code.
        EXPECT_EQ(send(line).back()["ok"]["rgba"], frame_of(n)) << n;
    }
}

// Calls the reader directly for four integer types, since the driver's error texts do not tell
// below range from above range for most fields.
TEST(WholeNumber, ReadsEveryValueOfTheTypeAndNamesWhatIsNot) {
    using headless::whole_number;
    using headless::WholeNumberFault;
    struct Case {
        const char* json;
        // The alternative held here selects the type to read, which is why the rows cast their
        // values. In a row with a fault the number itself is not compared, so 0 is enough.
        std::variant<uint64_t, int64_t, uint32_t, int32_t> wanted;  // its type and value
        // Left out when the value should be read successfully.
        std::optional<WholeNumberFault> fault = std::nullopt;
    };
    const auto below = WholeNumberFault::BelowRange;
    const auto above = WholeNumberFault::AboveRange;
    // A whole value may be written with a fraction: -0.0 reads as 0, and 2^53 written with .0
    // still passes, as does its negative. The next even number, 9007199254740994.0, is refused as
    // above range although it would fit the type. Plain digits have no such limit and are read up
    // to the type's own ends. Faults of kind come out separately: 0.5 is a number but not whole,
    // while a quoted 1 and null are no numbers.
    for (const Case& c : std::vector<Case>{
             {kU64Max, UINT64_MAX},
             {"18446744073709551614", uint64_t(18446744073709551614u)},
             {kU64Beyond, uint64_t(0), above},
             {"-1", uint64_t(0), below},
             {"-1.0", uint64_t(0), below},
             {"-0.0", uint64_t(0)},
             {"9007199254740992.0", uint64_t(9007199254740992u)},
             // Past 2^53 a written fraction or exponent may have been rounded on reading.
             {"9007199254740994.0", uint64_t(0), above},
             {"1e19", uint64_t(0), above},
             {kI64Min, int64_t(INT64_MIN)},
             {kI64Max, int64_t(INT64_MAX)},
             {kI64Beyond, int64_t(0), above},
             {kI64Below, int64_t(0), below},  // read as -2^63, but not written so
             {"-9007199254740992.0", int64_t(-9007199254740992)},
             {"-2147483648", int32_t(INT32_MIN)},
             {"2147483647", int32_t(INT32_MAX)},
             {"2147483648", int32_t(0), above},
             {"-2147483649", int32_t(0), below},
             {"-2147483649.0", int32_t(0), below},
             {"4294967295", uint32_t(UINT32_MAX)},
             {"4294967296", uint32_t(0), above},
             {"0.5", int32_t(0), WholeNumberFault::NotWhole},
             {"\"1\"", int32_t(0), WholeNumberFault::NotANumber},
             {"null", int32_t(0), WholeNumberFault::NotANumber},
         }) {
        // The type is known only when a row is visited, but whole_number needs it as a template
        // argument. The generic lambda is compiled once for each alternative, and visit picks the
        // matching one.
        std::visit(
            [&](auto wanted) {
                // wanted is taken by value so that decltype gives the bare integer type; a
                // reference parameter would give a reference type instead.
                const auto read = whole_number<decltype(wanted)>(Json::parse(c.json));
                if (c.fault) {
                    // Index 0 holds the number and index 1 the fault. The index is asserted first
                    // because std::get throws on the wrong alternative. A failed ASSERT leaves
                    // just the lambda, so the remaining rows still run.
                    ASSERT_EQ(read.index(), 1u) << c.json;
                    EXPECT_EQ(std::get<1>(read), *c.fault) << c.json;
                } else {
                    ASSERT_EQ(read.index(), 0u) << c.json;
                    EXPECT_EQ(std::get<0>(read), wanted) << c.json;
                }
            },
            c.wanted);
    }
}

}  // namespace
