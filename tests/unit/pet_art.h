/*
 * Turns RGBA bytes into rows of characters through a legend the caller supplies. Rgb is the
 * legend's key and hex builds one from a packed number; joined makes the rows a single string.
 */
#pragma once
// Frames as text, one character per pixel, so that expected frames read like the sprite.
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pet/pet_sprite.h"

namespace tandlet::test_support {

struct Rgb {
    int r, g, b;
    // std::map needs this ordering to find a colour.
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb&) const = default;
};

// 0xFF8000 gives 255, 128, 0; bits above the low 24 are dropped.
inline Rgb hex(unsigned v) {
    return Rgb{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
}

// '.' transparent, the legend's character for its colour, '?' for any other colour.
inline std::vector<std::string> pet_art(const std::vector<uint8_t>& rgba, uint32_t width,
                                        uint32_t height, const std::map<Rgb, char>& legend) {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are packed without padding: at width 16, pixel x 2, y 1 starts at byte 72.
            const uint8_t* p = &rgba[(y * width + x) * 4];
            // Only alpha 0 counts as transparent; a partly transparent pixel is looked up by
            // colour alone.
            if (p[3] == 0) {
                row += '.';
                continue;
            }
            auto it = legend.find(Rgb{p[0], p[1], p[2]});
            row += it == legend.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> pet_art(const pet::PetRgbaFrame& frame,
                                        const std::map<Rgb, char>& legend) {
    return pet_art(frame.rgba, frame.width, frame.height, legend);
}

inline std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& r : rows) out += r + "\n";
    return out;
}

}  // namespace tandlet::test_support
