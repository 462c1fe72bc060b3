/*
 * Supplies the numbers the sprite is painted from, on a pixel grid with row 0 at the top. A
 * species in kSpecies joins its colours with a span over its array of parts; each part names a
 * layer and a paint role, so one array serves every behaviour. Eyes, mouths and feet are shared
 * shapes, and glyph_for picks the countdown's glyphs. Parts of a layer are painted in the order
 * they stand, so moving one can hide another.
 */
#include "pet/pet_sprite_tables.h"

namespace tandlet::pet::sprite {

namespace {

// Takes 0xRRGGBB; each cast keeps the low eight bits, so 0xee8732 becomes ee, 87, 32.
constexpr Rgb rgb(uint32_t hex) {
    return Rgb{uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex)};
}

using L = Layer;
using P = Paint;

// Fields are layer, paint, x, y, width, height. The smaller Fur box leaves its Outline box showing
// as a border: 10 x 9 at (5, 6) around 8 x 7 at (6, 7). In Details the Shadow row at 13 must come
// before the Accent that covers part of it.
constexpr Part kFox[] = {
    {L::Tail, P::Outline, 12, -4, 6, 8},
    {L::Tail, P::Fur, 12, -3, 4, 6},
    {L::Tail, P::Accent, 15, -4, 3, 4},
    {L::Body, P::Outline, 5, 6, 10, 9},
    {L::Body, P::Fur, 6, 7, 8, 7},
    {L::Ears, P::Outline, 5, 2, 3, 5},
    {L::Ears, P::Outline, 11, 2, 3, 5},
    {L::Ears, P::Accent, 6, 3, 1, 3},
    {L::Ears, P::Accent, 12, 3, 1, 3},
    {L::Details, P::Shadow, 6, 13, 6, 1},
    {L::Details, P::Accent, 8, 10, 3, 1},
    {L::Details, P::Accent, 7, 11, 5, 2},
    {L::Details, P::Accent, 8, 13, 3, 1},
    {L::WalkRecolour, P::Shadow, 6, 3, 1, 3},
    {L::WalkRecolour, P::Shadow, 12, 3, 1, 3},
};

// Tail rows count from the tail row, so y = 2 lands on row 11 when that is 9. The WalkRecolour
// boxes repeat the inner ear boxes exactly and have to move with them.
constexpr Part kKitten[] = {
    {L::Tail, P::Outline, 16, 0, 1, 2},
    {L::Tail, P::Outline, 12, 2, 5, 1},
    {L::Tail, P::Shadow, 15, -1, 1, 1},
    {L::Tail, P::Fur, 13, 2, 2, 1},
    {L::Body, P::Outline, 4, 6, 9, 9},
    {L::Body, P::Fur, 5, 7, 7, 7},
    {L::Ears, P::Outline, 5, 4, 3, 3},
    {L::Ears, P::Outline, 11, 4, 3, 3},
    {L::Ears, P::Fur, 6, 5, 1, 1},
    {L::Ears, P::Fur, 12, 5, 1, 1},
    {L::Details, P::Shadow, 6, 13, 6, 1},
    {L::WalkRecolour, P::Shadow, 6, 5, 1, 1},
    {L::WalkRecolour, P::Shadow, 12, 5, 1, 1},
    // Whiskers, in every behaviour.
    {L::Face, P::Outline, 4, 11, 2, 1},
    {L::Face, P::Outline, 12, 11, 2, 1},
    {L::Face, P::Outline, 5, 13, 2, 1},
    {L::Face, P::Outline, 11, 13, 2, 1},
};

// The ears start at row 1, so the bob takes them to row 0; any higher and their tips would be
// clipped.
constexpr Part kRabbit[] = {
    {L::Tail, P::Outline, 13, 1, 3, 3},        {L::Tail, P::Accent, 14, 2, 1, 1},
    {L::Body, P::Outline, 4, 6, 10, 9},        {L::Body, P::Fur, 5, 7, 8, 7},
    {L::Ears, P::Outline, 6, 1, 3, 6},         {L::Ears, P::Outline, 11, 1, 3, 6},
    {L::Ears, P::Accent, 7, 2, 1, 4},          {L::Ears, P::Accent, 12, 2, 1, 4},
    {L::Details, P::Shadow, 6, 13, 6, 1},      {L::WalkRecolour, P::Shadow, 7, 2, 1, 4},
    {L::WalkRecolour, P::Shadow, 12, 2, 1, 4},
};

// The tomato's "tail" is its stem; its ears are a crown.
constexpr Part kTomato[] = {
    {L::Tail, P::Outline, 9, -7, 2, 4},   {L::Tail, P::Accent, 9, -6, 1, 2},
    {L::Body, P::Outline, 4, 6, 10, 9},   {L::Body, P::Fur, 5, 7, 8, 7},
    {L::Ears, P::Outline, 8, 3, 4, 2},    {L::Ears, P::Outline, 5, 5, 4, 1},
    {L::Ears, P::Outline, 11, 5, 4, 1},   {L::Ears, P::Accent, 9, 4, 2, 1},
    {L::Ears, P::Accent, 6, 5, 2, 1},     {L::Ears, P::Accent, 12, 5, 2, 1},
    {L::Details, P::Shadow, 6, 13, 6, 1}, {L::WalkRecolour, P::Shadow, 9, 4, 2, 1},
};

// Has no WalkRecolour part, so its ears keep their colours when walking. The Shadow patch at (8,
// 10) lies under the mouth, which is painted later.
constexpr Part kPupply[] = {
    {L::Tail, P::Outline, 13, -1, 4, 4},  {L::Tail, P::Fur, 14, 0, 2, 2},
    {L::Tail, P::Outline, 16, -2, 2, 2},  {L::Tail, P::Accent, 16, -1, 1, 1},
    {L::Body, P::Outline, 4, 6, 10, 9},   {L::Body, P::Fur, 5, 7, 8, 7},
    {L::Ears, P::Outline, 2, 5, 4, 8},    {L::Ears, P::Outline, 12, 5, 4, 8},
    {L::Ears, P::Fur, 3, 6, 2, 6},        {L::Ears, P::Fur, 13, 6, 2, 6},
    {L::Ears, P::Accent, 3, 11, 2, 1},    {L::Ears, P::Accent, 13, 11, 2, 1},
    {L::Details, P::Shadow, 8, 10, 3, 3}, {L::Details, P::Shadow, 6, 13, 6, 1},
    {L::Details, P::Accent, 9, 13, 2, 1},
};

// The order of the three Face boxes matters: the mouth colour covers the lower of the two Accent
// rows, which lie inside the Outline.
constexpr Part kPig[] = {
    {L::Tail, P::Outline, 13, 0, 3, 3},
    {L::Tail, P::Fur, 14, 1, 1, 1},
    {L::Tail, P::Outline, 16, -1, 2, 2},
    {L::Tail, P::Accent, 16, 0, 1, 1},
    {L::Body, P::Outline, 4, 6, 10, 9},
    {L::Body, P::Fur, 5, 7, 8, 7},
    {L::Ears, P::Outline, 4, 5, 4, 3},
    {L::Ears, P::Outline, 11, 5, 4, 3},
    {L::Ears, P::Accent, 5, 6, 2, 1},
    {L::Ears, P::Accent, 12, 6, 2, 1},
    {L::Details, P::Shadow, 6, 13, 6, 1},
    {L::WalkRecolour, P::Shadow, 5, 6, 2, 1},
    {L::WalkRecolour, P::Shadow, 12, 6, 2, 1},
    // Snout in place of a mouth, in every behaviour.
    {L::Face, P::Outline, 7, 12, 4, 3},
    {L::Face, P::Accent, 8, 12, 2, 2},
    {L::Face, P::SnoutMouth, 8, 13, 2, 1},
};

constexpr Rgb kBlushRed = rgb(0xe86a6a);

}  // namespace

// Rows must stay in PetSpecies order, since the enum value is the index. The spans refer to the
// arrays above, whose static storage outlives every render. Only the pig paints with snout_mouth;
// the others fill that field with the outline colour.
const std::array<SpeciesSprite, 6> kSpecies{{
    {rgb(0xee8732),
     rgb(0xa94d20),
     rgb(0xfff1d6),
     kOutline,
     kBlushRed,
     kOutline,
     {5, 12},
     true,
     kFox},
    // The kitten has no accent colour; nothing of it is painted in one.
    {rgb(0xd8d3c8),
     rgb(0x8f8a82),
     rgb(0xd8d3c8),
     kOutline,
     rgb(0xff9bc7),
     kOutline,
     {6, 11},
     true,
     kKitten},
    {rgb(0xfff8ec),
     rgb(0xe5c8a6),
     rgb(0xffd1de),
     kOutline,
     kBlushRed,
     kOutline,
     {4, 13},
     true,
     kRabbit},
    {rgb(0xf04d37),
     rgb(0xa82720),
     rgb(0x4caf50),
     kOutline,
     kBlushRed,
     kOutline,
     {5, 12},
     true,
     kTomato},
    {rgb(0xffffff),
     rgb(0xdbeeff),
     rgb(0x7fb5ff),
     rgb(0x1266d9),
     kBlushRed,
     kOutline,
     {6, 11},
     true,
     kPupply},
    {rgb(0xf7a7bd),
     rgb(0xd86f94),
     rgb(0xffd0dc),
     kOutline,
     kBlushRed,
     rgb(0x9f365d),
     {5, 12},
     false,
     kPig},
}};

// The lookup wraps around the size, so a theme value of 5 would silently take the first colour: a
// new theme needs its own entry.
const std::array<Rgb, 5> kCountdownColours{
    rgb(0xff6f00), rgb(0x34c759), rgb(0x05d9e8), rgb(0xff69b4), rgb(0xf25639),
};

const std::array<Box, 2> kEyesOpen{{{6, 9, 1, 2}, {11, 9, 1, 2}}};
const std::array<Box, 2> kEyesClosed{{{6, 10, 2, 1}, {10, 10, 2, 1}}};
const std::array<Box, 4> kEyesFoxWalk{{{6, 9, 2, 1}, {7, 10, 1, 1}, {10, 9, 2, 1}, {10, 10, 1, 1}}};
// The same shape as the fox's walking eyes, one row lower.
const std::array<Box, 4> kEyesEat{{{6, 10, 2, 1}, {7, 11, 1, 1}, {10, 10, 2, 1}, {10, 11, 1, 1}}};
const std::array<Box, 4> kEyesKittenHappy{
    {{6, 9, 2, 1}, {6, 10, 1, 1}, {10, 9, 2, 1}, {11, 10, 1, 1}}};
const std::array<Box, 2> kEyesHappy{{{6, 9, 2, 1}, {10, 9, 2, 1}}};

const std::array<Box, 1> kMouthPlain{{{8, 11, 2, 1}}};
const std::array<Box, 2> kMouthHappy{{{8, 11, 1, 1}, {9, 12, 1, 1}}};

// Row 15 lies directly under the body outline, which ends at row 14 for every species.
const std::array<Box, 2> kFeet{{{5, 15, 3, 1}, {10, 15, 3, 1}}};

// The index is the digit. Each row reads left to right as written: 0b110 lights the left and
// middle columns.
const std::array<Glyph, 10> kDigitGlyphs{{
    {0b111, 0b101, 0b101, 0b101, 0b111},  // 0
    {0b010, 0b110, 0b010, 0b010, 0b111},  // 1
    {0b111, 0b001, 0b111, 0b100, 0b111},  // 2
    {0b111, 0b001, 0b111, 0b001, 0b111},  // 3
    {0b101, 0b101, 0b111, 0b001, 0b001},  // 4
    {0b111, 0b100, 0b111, 0b001, 0b111},  // 5
    {0b111, 0b100, 0b111, 0b101, 0b111},  // 6
    {0b111, 0b001, 0b010, 0b010, 0b010},  // 7
    {0b111, 0b101, 0b111, 0b101, 0b111},  // 8
    {0b111, 0b101, 0b111, 0b001, 0b111},  // 9
}};
const Glyph kColonGlyph{0b000, 0b010, 0b000, 0b010, 0b000};

// Null means the character is skipped; pet_rgba_frame asks here both when measuring and when
// painting, so it adds no width.
const Glyph* glyph_for(char c) {
    if (c >= '0' && c <= '9') return &kDigitGlyphs[size_t(c - '0')];
    if (c == ':') return &kColonGlyph;
    return nullptr;
}

}  // namespace tandlet::pet::sprite
