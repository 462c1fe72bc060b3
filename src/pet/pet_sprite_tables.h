#pragma once
// Data of the pet sprite: colours, the six species' rectangles, the face shapes,
// the countdown digit font and the tray pet's walking offsets. The drawing is pet_sprite.cpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tandlet::pet::sprite {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// Which colour of the species a rectangle takes.
enum class Paint : uint8_t { Outline, Fur, Shadow, Accent, SnoutMouth };

// When a rectangle is painted. Tail rows are relative to the tail row T; every other row
// is for an unbobbed body and moves with the bob.
enum class Layer : uint8_t { Tail, Body, Ears, Details, WalkRecolour, Face };

struct Part {
    Layer layer;
    Paint paint;
    int8_t x;
    int8_t y;
    int8_t w;
    int8_t h;
};

struct Box {
    int8_t x;
    int8_t y;
    int8_t w;
    int8_t h;
};

struct SpeciesSprite {
    Rgb fur;
    Rgb shadow;
    Rgb accent;
    Rgb face_ink;
    Rgb blush;
    Rgb snout_mouth;
    std::array<int8_t, 2> blush_x;
    bool has_mouth;
    std::span<const Part> parts;  // in painting order within each layer
};

inline constexpr Rgb kOutline{0x26, 0x1c, 0x16};
inline constexpr Rgb kSleepMark{0x8f, 0xc7, 0xff};

// Indexed by PetSpecies: fox, kitten, rabbit, tomato, pupply, pig.
extern const std::array<SpeciesSprite, 6> kSpecies;
// Indexed by PixelTheme: warm, native, neon, pink, tomato.
extern const std::array<Rgb, 5> kCountdownColours;

// Eyes.
extern const std::array<Box, 2> kEyesOpen;
extern const std::array<Box, 2> kEyesClosed;
extern const std::array<Box, 4> kEyesFoxWalk;
extern const std::array<Box, 4> kEyesEat;
extern const std::array<Box, 4> kEyesKittenHappy;
extern const std::array<Box, 2> kEyesHappy;
inline constexpr std::array<int8_t, 4> kPigWalkEyeShift{-1, 0, 1, 0};  // by n mod 4

// Mouths.
extern const std::array<Box, 1> kMouthPlain;
extern const std::array<Box, 2> kMouthHappy;

// Feet.
extern const std::array<Box, 2> kFeet;
inline constexpr Box kWalkStrideFoot{6, 14, 6, 1};  // odd walking frames; never bobbed

// Countdown glyphs: 3 x 5 cells, rows top first, bit 2 = left column.
inline constexpr int kGlyphColumns = 3;
inline constexpr int kGlyphRows = 5;
using Glyph = std::array<uint8_t, kGlyphRows>;
extern const std::array<Glyph, 10> kDigitGlyphs;
extern const Glyph kColonGlyph;
// The glyph of a countdown character, or nothing for characters that take no room.
const Glyph* glyph_for(char c);

inline constexpr std::array<int32_t, 6> kWalkOffsets{0, 6, 12, 18, 24, 0};  // by n mod 6

}  // namespace tandlet::pet::sprite
