#pragma once
// The system accent colour as 8-bit channels with ready-made CSS and hex texts.
#include <cstdint>
#include <string>

#include "common/json.h"
#include "platform/platform.h"

namespace tandlet::appearance {

struct SystemAccentColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    std::string css_rgb;  // "rgb(0 122 255)"
    std::string hex;      // "#007AFF"

    // Components nominally 0..1: clamped, NaN as 0, scaled to 0..255 with halves rounded
    // away from zero.
    static SystemAccentColor from_components(double red, double green, double blue, double alpha);

    bool operator==(const SystemAccentColor&) const = default;
};

// Used when the desktop reports no accent colour: the familiar system blue, #007AFF.
inline constexpr platform::AccentColor kDefaultAccentColor{0, 0.478, 1, 1};

Json to_json(const SystemAccentColor& accent);

}  // namespace tandlet::appearance
