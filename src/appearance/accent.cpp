/*
 * Turns four colour components into 8-bit channels plus a CSS and a hex text, and writes the
 * result as JSON. Both texts come from the already rounded channels, so they agree with the
 * numbers; alpha appears in neither.
 */
#include "appearance/accent.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace tandlet::appearance {

namespace {

uint8_t channel(double component) {
    // std::clamp lets NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(component)) return 0;
    // For example 0.478 * 255 is 121.89, which rounds to 122, or 7A in hex.
    const double scaled = std::round(std::clamp(component, 0.0, 1.0) * 255.0);
    return static_cast<uint8_t>(std::min(scaled, 255.0));
}

}  // namespace

SystemAccentColor SystemAccentColor::from_components(double red, double green, double blue,
                                                     double alpha) {
    SystemAccentColor c;
    c.red = channel(red);
    c.green = channel(green);
    c.blue = channel(blue);
    c.alpha = channel(alpha);
    c.css_rgb = fmt::format("rgb({} {} {})", c.red, c.green, c.blue);
    c.hex = fmt::format("#{:02X}{:02X}{:02X}", c.red, c.green, c.blue);
    return c;
}

Json to_json(const SystemAccentColor& accent) {
    Json j = Json::object();
    j["red"] = accent.red;
    j["green"] = accent.green;
    j["blue"] = accent.blue;
    j["alpha"] = accent.alpha;
    j["cssRgb"] = accent.css_rgb;
    j["hex"] = accent.hex;
    return j;
}

}  // namespace tandlet::appearance
