/*
 * These tests pin how fractional colour components become 8-bit channels and how the resulting
 * accent is written as text. The first drives one value through all four channels at once, and the
 * second gives each channel its own value so that a swapped channel or a wrong order shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "appearance/appearance.h"

using namespace tandlet;
using tandlet::appearance::SystemAccentColor;

namespace {

struct ComponentCase {
    double component;
    int expected;
};

// The expected value is the component clamped to 0..1, times 255, rounded to nearest: 0.478 gives
// 121.89, so 122, and 0.4999 gives 127.47, so 127. The half at 0.5 (127.5) goes up to 128.
// Infinities clamp to the ends like other out-of-range values, while NaN, which has no order to
// clamp by, must give 0.
TEST(SystemAccentColor, ComponentsAreClampedRoundedAndNaNIsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto c : {ComponentCase{0.478, 122}, ComponentCase{0.5, 128}, ComponentCase{1.2, 255},
                   ComponentCase{-0.1, 0}, ComponentCase{nan, 0}, ComponentCase{inf, 255},
                   ComponentCase{-inf, 0}, ComponentCase{1.0, 255}, ComponentCase{0.0, 0},
                   ComponentCase{0.4999, 127}}) {
        // Every channel goes through the same rule, alpha included.
        auto accent =
            SystemAccentColor::from_components(c.component, c.component, c.component, c.component);
        EXPECT_EQ(accent.red, c.expected) << c.component;
        EXPECT_EQ(accent.green, c.expected) << c.component;
        EXPECT_EQ(accent.blue, c.expected) << c.component;
        EXPECT_EQ(accent.alpha, c.expected) << c.component;
    }
}

TEST(SystemAccentColor, TextsUseRedGreenBlueOnlyAndSerialiseInOrder) {
    // Alpha 0.1 becomes 25.5 and rounds to 26; it appears in the JSON but in neither colour text.
    auto accent = SystemAccentColor::from_components(0, 0.478, 1, 0.1);
    EXPECT_EQ(accent.css_rgb, "rgb(0 122 255)");
    EXPECT_EQ(accent.hex, "#007AFF");
    // Comparing the dumped string, not parsed JSON, makes key order part of the check.
    EXPECT_EQ(appearance::to_json(accent).dump(),
              R"j({"red":0,"green":122,"blue":255,"alpha":26,"cssRgb":"rgb(0 122 255)",)j"
              R"j("hex":"#007AFF"})j");
    // 0.0392 times 255 is 9.996, which rounds to 10 and must be padded to `0A`.
    EXPECT_EQ(SystemAccentColor::from_components(0.8, 0.2, 0.0392, 1).hex, "#CC330A")
        << "upper-case hex digits, two per channel";
}

}  // namespace
