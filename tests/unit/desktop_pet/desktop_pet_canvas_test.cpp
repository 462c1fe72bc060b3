/*
 * Checks the desktop pet's canvas pixel by pixel, along with the frame interval derived from the
 * pet's speed. The compose helper renders a pet frame and places it on a 120 x 120 RGBA canvas,
 * and painted_box then finds the extent of everything not fully transparent. Most expectations are
 * such boxes, with single pixels read where colour or alpha matters. Countdown and pet share one
 * canvas, so tests that need them apart limit the rows scanned.
 */
#include <gtest/gtest.h>

#include "desktop_pet/desktop_pet.h"
#include "unit/pet_art.h"

using namespace tandlet;
using namespace tandlet::desktop_pet;
using namespace tandlet::pet;
using namespace tandlet::settings;

namespace {

struct Box {
    // The starting values are inverted, so the first painted pixel replaces all four edges. A
    // canvas with nothing painted keeps them and equals Box{}.
    int left = 1000, top = 1000, right = -1, bottom = -1;
    bool operator==(const Box&) const = default;
};

// Both row limits are inclusive. Only the alpha byte, the fourth of each pixel, decides whether a
// pixel counts as painted.
Box painted_box(const std::vector<uint8_t>& canvas, int from_row = 0, int to_row = 119) {
    Box box;
    for (int y = from_row; y <= to_row; ++y)
        for (int x = 0; x < 120; ++x)
            if (canvas[(size_t(y) * 120 + x) * 4 + 3] != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

std::vector<uint8_t> compose(PetSpecies species, PetBehavior behavior, uint64_t n,
                             std::optional<std::string_view> countdown = std::nullopt,
                             uint32_t opacity = 100) {
    auto frame = pet_rgba_frame(species, behavior, n, std::nullopt, PixelTheme::Tomato, true);
    return compose_desktop_pet_canvas(frame, species, behavior, n, countdown, PixelTheme::Tomato,
                                      opacity);
}

const uint8_t* pixel(const std::vector<uint8_t>& canvas, int x, int y) {
    return &canvas[(size_t(y) * 120 + x) * 4];
}

TEST(DesktopPetCanvas, CentresThePetAtScaleFour) {
    // The idle tomato's pixels span columns 4..14 and rows 2..15 of its frame.
    auto canvas = compose(PetSpecies::Tomato, PetBehavior::Idle, 0);
    // 120 * 120 pixels of 4 bytes each.
    ASSERT_EQ(canvas.size(), 57'600u);
    // The painted pixels are centred, not the whole frame: 11 columns make 44 pixels, (120 - 44) /
    // 2 = 38, and 14 rows make 56, (120 - 56) / 2 = 32.
    EXPECT_EQ(painted_box(canvas), (Box{38, 32, 81, 87}));
    // Frame pixel (9, 2), the stem's outline, is the 4 x 4 block at (58, 32).
    for (auto [x, y] : {std::pair{58, 32}, {61, 35}}) {
        const uint8_t* p = pixel(canvas, x, y);
        EXPECT_EQ(test_support::Rgb(p[0], p[1], p[2]), test_support::hex(0x261c16));
        EXPECT_EQ(p[3], 255);
    }
    EXPECT_EQ(pixel(canvas, 57, 32)[3], 0);
}

TEST(DesktopPetCanvas, WalkingPetSwaysAboutItsPlace) {
    // Horizontal offsets in canvas pixels, indexed by n % 8; the loop from 8 to 15 covers one full
    // cycle.
    const int tomato[] = {0, 3, 6, 3, 0, -3, -6, -3};
    const int kitten[] = {0, 1, 2, 1, 0, -1, -2, -1};
    for (uint64_t n = 8; n < 16; ++n) {
        EXPECT_EQ(painted_box(compose(PetSpecies::Tomato, PetBehavior::Walk, n)).left,
                  38 + tomato[n % 8])
            << n;
        // The kitten's box starts at column 4 and ends at its tail, column 16.
        EXPECT_EQ(painted_box(compose(PetSpecies::Kitten, PetBehavior::Walk, n)).left,
                  34 + kitten[n % 8])
            << n;
    }
    // n = 2 would shift a walking tomato by 6, so an unmoved left edge shows that the behavior
    // matters.
    EXPECT_EQ(painted_box(compose(PetSpecies::Tomato, PetBehavior::Happy, 2)).left, 38)
        << "only walking sways";
}

TEST(DesktopPetCanvas, OpacityScalesEveryPetPixel) {
    // Alpha is 255 * opacity / 100, so 40 gives 102 and 20 gives 51; 150 is held at 100 percent.
    for (auto [opacity, alpha] :
         {std::pair<uint32_t, int>{40, 102}, {100, 255}, {20, 51}, {150, 255}}) {
        auto canvas = compose(PetSpecies::Pig, PetBehavior::Idle, 0, "25:00", opacity);
        // Starting at row 30 leaves out the digits, which end at row 26, so the box is the pet's
        // alone.
        const Box pet = painted_box(canvas, 30, 119);
        EXPECT_EQ(pixel(canvas, pet.left, 60)[3], alpha) << opacity;
        // The countdown digits keep full alpha.
        EXPECT_EQ(pixel(canvas, 31, 12)[3], 255) << opacity;
    }
}

TEST(DesktopPetCanvas, CountdownAboveThePet) {
    auto canvas = compose(PetSpecies::Tomato, PetBehavior::Idle, 0, "25:00");
    // Glyphs are 9 pixels wide and start 12 apart: five of them begin at (123 - 60) / 2 = 31, and
    // the last covers 79 to 87.
    EXPECT_EQ(painted_box(canvas, 0, 40), (Box{31, 12, 87, 26}));
    // With a countdown the pet moves down by 10, from row 32 to 42.
    EXPECT_EQ(painted_box(canvas, 41, 119).top, 42);
    const uint8_t* digit = pixel(canvas, 31, 12);
    EXPECT_EQ(test_support::Rgb(digit[0], digit[1], digit[2]), test_support::hex(0xf25639));
    // 3 x 3 cells: the colon (third glyph, at x 55) has its upper dot at (58..60, 15..17).
    EXPECT_EQ(pixel(canvas, 58, 15)[3], 255);
    EXPECT_EQ(pixel(canvas, 60, 17)[3], 255);
    EXPECT_EQ(pixel(canvas, 57, 15)[3], 0);
    EXPECT_EQ(pixel(canvas, 61, 17)[3], 0);
    // Without glyphs the pet stays centred.
    EXPECT_EQ(painted_box(compose(PetSpecies::Tomato, PetBehavior::Idle, 0, "")).top, 32);
}

TEST(DesktopPetCanvas, EmptyFrameLeavesOnlyTheCountdown) {
    // A fully transparent 18 x 18 frame has no painted box to centre, and composing it must still
    // work.
    PetRgbaFrame empty{std::vector<uint8_t>(18 * 18 * 4, 0), 18, 18};
    auto canvas = compose_desktop_pet_canvas(empty, PetSpecies::Fox, PetBehavior::Idle, 0, "7",
                                             PixelTheme::Neon, 100);
    // One glyph: x0 = (123 - 12) / 2 = 55.
    EXPECT_EQ(painted_box(canvas), (Box{55, 12, 63, 26}));
}

TEST(DesktopPetCanvas, FrameIntervalFollowsThePetSpeed) {
    // The values fit 260 - speed * 180 / 100 in integer division: speed 3 gives 540 / 100 = 5,
    // hence 255. Speeds above 100 count as 100, so the interval never drops below 80 here.
    for (auto [speed, ms] : {std::pair<uint32_t, uint32_t>{0, 260},
                             {1, 259},
                             {3, 255},
                             {50, 170},
                             {99, 82},
                             {100, 80},
                             {250, 80}})
        EXPECT_EQ(desktop_pet_frame_interval_ms(speed), ms) << speed;
}

}  // namespace
