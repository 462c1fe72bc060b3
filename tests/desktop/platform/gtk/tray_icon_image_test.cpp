// The tray icon's pictures drawn from the pet's frames.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gtk/tray_icon_image.h"
#include "system_parts.h"

namespace tandlet::desktop_test {
namespace {

// Columns of the image holding a pixel of the given channel.
std::pair<int, int> columns_with(const platform::RgbaImage& image, int channel) {
    // The pair is an inclusive range, and -1 in both places means no column matched. A pixel
    // counts only when the channel and its alpha are both exactly 255, so blended or translucent
    // pixels are passed over.
    int first = -1, last = -1;
    for (uint32_t x = 0; x < image.width; ++x)
        for (uint32_t y = 0; y < image.height; ++y)
            if (image.rgba[(size_t(y) * image.width + x) * 4 + channel] == 255 &&
                image.rgba[(size_t(y) * image.width + x) * 4 + 3] == 255) {
                // Columns are visited from left to right, so the first match fixes the left end
                // while every later match moves the right end. Gaps between matching columns do
                // not show in the result.
                if (first < 0) first = int(x);
                last = int(x);
                // One matching row settles the column, so the rows below it need no look.
                break;
            }
    return {first, last};
}

TEST(TrayIconImage, ThePetAloneInASquareThatNoPanelSqueezes) {
    struct Case {
        const char* what;
        platform::RgbaImage frame;
        uint32_t pet_width;
        // Both ends are inclusive: a pet 14 columns wide that starts at column 2 ends at 15. The
        // 10-wide frame leaves 8 spare columns, 4 on each side, which gives 4 to 13.
        std::pair<int, int> red;  // where the pet lands in the 18 x 18 icon
    };
    const std::vector<Case> cases = {
        {"idle pet, no countdown", tray_frame(18, 2, 14, 0), 0, {2, 15}},
        {"pet and countdown", tray_frame(60, 2, 14, 22), 18, {2, 15}},
        {"walking pet at the strip's right", tray_frame(78, 20, 14, 40), 36, {2, 15}},
        {"walking pet at the strip's left", tray_frame(36, 0, 14, 0), 36, {0, 13}},
        {"narrow frame", tray_frame(10, 0, 10, 0), 0, {4, 13}},
    };
    for (const auto& c : cases) {
        platform::RgbaImage icon = platform::gtk::square_pet_icon(c.frame, c.pet_width);
        EXPECT_EQ(icon.width, 18u) << c.what;
        EXPECT_EQ(icon.height, 18u) << c.what;
        EXPECT_EQ(columns_with(icon, 0), c.red) << c.what;
        // Channel 1 is green, and the (-1, -1) pair is what the helper returns when it finds none.
        EXPECT_EQ(columns_with(icon, 1), std::make_pair(-1, -1)) << c.what << ": no countdown";
    }
    // A 4 x 4 image needs 64 bytes and this one has three. The expected answer is an image of
    // width zero.
    EXPECT_EQ(platform::gtk::square_pet_icon({4, 4, {1, 2, 3}}, 0).width, 0u) << "malformed";
}

TEST(TrayIconImage, ThePetIsWholeInEveryFrameOfEveryBehaviourAtEverySize) {
    using pet::PetBehavior;
    // These loops make 2520 frames, each drawn at six sizes without minutes and at five with them,
    // so 27720 icons are checked.
    for (int species = 0; species < 6; ++species)
        for (int behavior = 0; behavior < 5; ++behavior)
            for (uint64_t n = 0; n < 84; ++n)
                for (bool minutes : {false, true}) {
                    const TrayPetFrame frame = tray_pet_frame(
                        PetSpecies(species), PetBehavior(behavior), n,
                        minutes ? std::optional<std::string_view>("24:13") : std::nullopt);
                    platform::gtk::TrayIconArt art{frame.pet, minutes ? "24" : "", {0, 255, 0}};
                    // 16 pixels have no room for the minutes beside the whole pet.
                    for (int size : {16, 22, 24, 32, 48, 64}) {
                        if (minutes && size == 16) continue;
                        const platform::RgbaImage icon = platform::gtk::tray_icon_at(art, size);
                        // The layout is asked for with the same art and size as the drawing, so
                        // its numbers can be used to find each pet pixel in the icon.
                        const auto l = platform::gtk::tray_icon_layout(art, size);
                        const std::string what = std::to_string(species) + "/" +
                                                 std::to_string(behavior) + "/" +
                                                 std::to_string(n) + " at " + std::to_string(size) +
                                                 (minutes ? " +min" : "");
                        // The box holds every pixel of the pet, and each one is drawn whole.
                        size_t in_box = 0;
                        for (uint32_t y = 0; y < 18; ++y)
                            for (uint32_t x = 0; x < 18; ++x) {
                                const uint8_t* p = &frame.pet.rgba[(y * 18 + x) * 4];
                                // Transparent pixels may fall outside the box, so empty margins
                                // can be cropped.
                                if (p[3] == 0) continue;
                                const bool inside = x >= l.box_x && y >= l.box_y &&
                                                    x < l.box_x + l.box_side &&
                                                    y < l.box_y + l.box_side;
                                // A failed ASSERT leaves the test at once. Past this point the
                                // offsets from the box's corner cannot be negative.
                                ASSERT_TRUE(inside) << what;
                                ++in_box;
                                for (int dy = 0; dy < l.pet_scale; ++dy)
                                    for (int dx = 0; dx < l.pet_scale; ++dx) {
                                        // With pet_x 3, box_x 2 and scale 2, source column 5
                                        // starts at 3 + 3 * 2 = 9 and fills columns 9 and 10.
                                        const int ix =
                                            l.pet_x + int(x - l.box_x) * l.pet_scale + dx;
                                        const int iy =
                                            l.pet_y + int(y - l.box_y) * l.pet_scale + dy;
                                        // This must come before the icon is indexed, or a
                                        // misplaced pet would read outside its pixels.
                                        ASSERT_TRUE(ix >= 0 && iy >= 0 && ix < size && iy < size)
                                            << what;
                                        const uint8_t* q = &icon.rgba[(size_t(iy) * size + ix) * 4];
                                        // All four bytes must match, so smoothing, or digits drawn
                                        // over the pet, would fail here.
                                        ASSERT_EQ(std::vector<uint8_t>(q, q + 4),
                                                  std::vector<uint8_t>(p, p + 4))
                                            << what;
                                    }
                            }
                        // A fully transparent frame would skip every check above, so at least one
                        // visible pixel is required.
                        EXPECT_GT(in_box, 0u) << what;
                        if (minutes) {
                            EXPECT_FALSE(l.digits_on_pet) << what;
                            // The box's bottom edge is exclusive, so digits may start on the very
                            // next row.
                            EXPECT_GE(l.digits_y, l.pet_y + int(l.box_side) * l.pet_scale)
                                << what << ": digits under the pet";
                            // The digits take five rows times their scale: at size 22 and scale 1
                            // they can start no lower than row 17.
                            EXPECT_LE(l.digits_y + 5 * l.digit_scale, size) << what;
                        }
                    }
                }
}

}  // namespace
}  // namespace tandlet::desktop_test
