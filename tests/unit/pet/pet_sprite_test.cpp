/*
 * Compares rendered pets with pictures drawn as text. Each frame comes back as RGBA bytes, a
 * legend turns its colours into letters, and the tests then look at whole pictures, single pixels
 * or the columns painted in a row. A sprite is 18 by 18 pixels with y counted downwards; walking
 * frames use a strip 36 wide, and a countdown adds columns to the right. Motion follows from the
 * frame number n, so any pose can be asked for directly, without drawing the frames before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "pet/pet_sprite.h"
#include "unit/pet_art.h"

using namespace tandlet;
using namespace tandlet::pet;
using namespace tandlet::settings;
using test_support::hex;
using test_support::joined;
using test_support::pet_art;

namespace {

// Also the face ink and the snout colour of most species, which is why the legend has to settle on
// one letter for it.
constexpr unsigned kOutline = 0x261c16;

// o outline, f fur, s shadow, a accent, i face ink, b blush, m snout mouth, z sleep marks,
// c countdown digits.
std::map<test_support::Rgb, char> legend(PetSpecies species) {
    struct Colours {
        unsigned fur, shadow, accent, ink, blush, snout;
    };
    // Indexed by the enum's number, so the rows have to stand in the order of PetSpecies, and a
    // seventh species would need a row here.
    static const std::array<Colours, 6> table{{
        {0xee8732, 0xa94d20, 0xfff1d6, kOutline, 0xe86a6a, kOutline},
        {0xd8d3c8, 0x8f8a82, 0xd8d3c8, kOutline, 0xff9bc7, kOutline},
        {0xfff8ec, 0xe5c8a6, 0xffd1de, kOutline, 0xe86a6a, kOutline},
        {0xf04d37, 0xa82720, 0x4caf50, kOutline, 0xe86a6a, kOutline},
        {0xffffff, 0xdbeeff, 0x7fb5ff, 0x1266d9, 0xe86a6a, kOutline},
        {0xf7a7bd, 0xd86f94, 0xffd0dc, kOutline, 0xe86a6a, 0x9f365d},
    }};
    const Colours& c = table[size_t(species)];
    std::map<test_support::Rgb, char> l;
    // Later assignments win when two parts share a colour, so the order is a ranking. The fox's
    // snout and ink have the outline colour: they are entered as m and i, then overwritten with o,
    // and its eyes show as o in the pictures. Putting the outline first would turn its outlines
    // into i.
    l[hex(c.snout)] = 'm';
    l[hex(c.blush)] = 'b';
    l[hex(c.ink)] = 'i';
    l[hex(c.accent)] = 'a';
    l[hex(c.shadow)] = 's';
    l[hex(c.fur)] = 'f';  // the kitten's "accent" is its fur
    l[hex(kOutline)] = 'o';
    l[hex(0x8fc7ff)] = 'z';
    // All five theme colours share one letter, so pictures can't tell themes apart; the colour has
    // a test of its own.
    for (unsigned theme : {0xff6f00u, 0x34c759u, 0x05d9e8u, 0xff69b4u, 0xf25639u})
        l[hex(theme)] = 'c';
    return l;
}

// With fixed_origin false, a walking pet is moved along the strip by an offset that depends on n.
// Tests that look at fixed columns of a walking pet pass true, which keeps the sprite at the left
// edge.
std::vector<std::string> art(PetSpecies species, PetBehavior behavior, uint64_t n,
                             std::optional<std::string_view> countdown = std::nullopt,
                             PixelTheme theme = PixelTheme::Tomato, bool fixed_origin = false) {
    return pet_art(pet_rgba_frame(species, behavior, n, countdown, theme, fixed_origin),
                   legend(species));
}

char at(const std::vector<std::string>& rows, int x, int y) {
    return rows[size_t(y)][size_t(x)];
}

// Columns of a row that are painted.
std::string painted_columns(const std::vector<std::string>& rows, int y) {
    std::string out;
    for (size_t x = 0; x < rows[size_t(y)].size(); ++x)
        if (rows[size_t(y)][x] != '.') out += std::to_string(x) + " ";
    return out;
}

TEST(PetSprite, EachSpeciesIdleAtFrameZero) {
    struct Golden {
        PetSpecies species;
        std::vector<std::string> rows;
    };
    // The sprites stand on the same floor: the bottom edge of the body is on row 14, the feet are
    // on row 15, and rows 16 and 17 stay empty. Tests below count on these positions.
    const Golden goldens[] = {
        {PetSpecies::Fox,
         {
             "..................",
             "..................",
             ".....ooo...ooo....",
             ".....oao...oao....",
             ".....oao...oao....",
             ".....oao...oaooaaa",
             ".....ooooooooooaaa",
             ".....offffffffoaaa",
             ".....offffffffoaaa",
             ".....ooffffoffofoo",
             ".....oofaaaoffofoo",
             ".....ofaooaaffofoo",
             ".....ofaaaaaffoooo",
             ".....ossaaasffo...",
             ".....oooooooooo...",
             ".....ooo..ooo.....",
             "..................",
             "..................",
         }},
        {PetSpecies::Kitten,
         {
             "..................",
             "..................",
             "..................",
             "..................",
             ".....ooo...ooo....",
             ".....ofo...ofo....",
             "....oooooooooo....",
             "....offfffffo.....",
             "....offfffffo..s..",
             "....ofoffffoo...o.",
             "....ofoffffoo...o.",
             "....ooffooffoofoo.",
             "....offfffffo.....",
             "....ooossssoo.....",
             "....ooooooooo.....",
             ".....ooo..ooo.....",
             "..................",
             "..................",
         }},
        {PetSpecies::Rabbit,
         {
             "..................",
             "......ooo..ooo....",
             "......oao..oao....",
             "......oao..oao....",
             "......oao..oao....",
             "......oao..oao....",
             "....oooooooooo....",
             "....offffffffo....",
             "....offffffffo....",
             "....ofoffffofo....",
             "....ofoffffofooo..",
             "....offfoofffoao..",
             "....offffffffooo..",
             "....ofssssssfo....",
             "....oooooooooo....",
             ".....ooo..ooo.....",
             "..................",
             "..................",
         }},
        {PetSpecies::Tomato,
         {
             "..................",
             "..................",
             ".........oo.......",
             "........oooo......",
             "........oaao......",
             ".....oaaooooaao...",
             "....oooooooooo....",
             "....offffffffo....",
             "....offffffffo....",
             "....ofoffffofo....",
             "....ofoffffofo....",
             "....offfoofffo....",
             "....offffffffo....",
             "....ofssssssfo....",
             "....oooooooooo....",
             ".....ooo..ooo.....",
             "..................",
             "..................",
         }},
        {PetSpecies::Pupply,
         {
             "..................",
             "..................",
             "..................",
             "..................",
             "..................",
             "..oooo......oooo..",
             "..offooooooooffo..",
             "..offoffffffoffooo",
             "..offoffffffoffoao",
             "..offoiffffioffoo.",
             "..offoifsssioffoo.",
             "..oaaoffiisfoaaoo.",
             "..ooooffsssfoooo..",
             "....ofsssaasfo....",
             "....oooooooooo....",
             ".....ooo..ooo.....",
             "..................",
             "..................",
         }},
        {PetSpecies::Pig,
         {
             "..................",
             "..................",
             "..................",
             "..................",
             "..................",
             "....oooo...oooo...",
             "....oaaoooooaao...",
             "....oooofffoooo...",
             "....offffffffo..oo",
             "....ofoffffofoooao",
             "....ofoffffofofo..",
             "....offffffffooo..",
             "....offoaaoffo....",
             "....ofsommosfo....",
             "....oooooooooo....",
             ".....ooo..ooo.....",
             "..................",
             "..................",
         }},
    };
    for (const Golden& g : goldens) {
        auto rows = art(g.species, PetBehavior::Idle, 0);
        EXPECT_EQ(joined(rows), joined(g.rows)) << to_string(g.species);
    }
}

TEST(PetSprite, WalkingOddFrameBobsBodyAndLowersTail) {
    // Fixed origin: the 36-pixel strip with the sprite at its left.
    const std::vector<std::string> expected{
        "....................................", ".....ooo...ooo......................",
        ".....oso...oso......................", ".....oso...oso......................",
        ".....oso...oso......................", ".....oooooooooo.....................",
        ".....offffffffoaaa..................", ".....offffffffoaaa..................",
        ".....oooffooffoaaa..................", ".....ofoaaofffoaaa..................",
        ".....ofaooaaffofoo..................", ".....ofaaaaaffofoo..................",
        ".....ossaaasffofoo..................", ".....ooooooooooooo..................",
        "......oooooo........................", "....................................",
        "....................................", "....................................",
    };
    EXPECT_EQ(
        joined(art(PetSpecies::Fox, PetBehavior::Walk, 1, std::nullopt, PixelTheme::Tomato, true)),
        joined(expected));
}

TEST(PetSprite, WalkingBlinksEverySeventhFrame) {
    // n = 6: even frame, eyes closed on row 10; n = 13: odd frame, closed on row 9.
    for (auto [n, row] : {std::pair<uint64_t, int>{6, 10}, {13, 9}}) {
        for (PetSpecies species : {PetSpecies::Fox, PetSpecies::Rabbit, PetSpecies::Pig}) {
            auto rows = art(species, PetBehavior::Walk, n, std::nullopt, PixelTheme::Tomato, true);
            // An open eye is one pixel wide and two high, by default at columns 6 and 11. A closed
            // one is a flat dash, two pixels wide on the lower of those rows, so columns 7 and 10
            // are painted as well and the row above isn't. The odd frame has it all one row
            // higher.
            for (int x : {6, 7, 10, 11}) EXPECT_EQ(at(rows, x, row), 'o') << n << " " << x;
            EXPECT_NE(at(rows, 6, row - 1), 'o') << n;
            EXPECT_NE(at(rows, 11, row - 1), 'o') << n;
        }
    }
    // The pig looks around while walking: d = -1, 0, +1, 0.
    for (auto [n, x] : {std::pair<uint64_t, int>{0, 5}, {1, 6}, {2, 7}, {3, 6}}) {
        auto rows =
            art(PetSpecies::Pig, PetBehavior::Walk, n, std::nullopt, PixelTheme::Tomato, true);
        const int top = n % 2 == 1 ? 8 : 9;
        // One check takes the upper pixel of the left eye and the other the lower pixel of the
        // right eye, five columns on, so both eyes have to shift together. Looking straight ahead
        // they are at columns 6 and 11.
        EXPECT_EQ(at(rows, x, top), 'o') << n;
        EXPECT_EQ(at(rows, x + 5, top + 1), 'o') << n;
    }
}

TEST(PetSprite, TrayWalkCrossesTheStripAndIsCutAtItsEdge) {
    const int offsets[] = {0, 6, 12, 18, 24, 0};
    for (uint64_t n = 0; n < 12; ++n) {
        auto frame = pet_rgba_frame(PetSpecies::Fox, PetBehavior::Walk, n, std::nullopt,
                                    PixelTheme::Tomato, false);
        ASSERT_EQ(frame.width, 36u);
        ASSERT_EQ(frame.rgba.size(), 36u * 18 * 4);
        auto rows = pet_art(frame, legend(PetSpecies::Fox));
        // The fox's body outline starts at column 5 of the sprite.
        EXPECT_EQ(rows[14 - n % 2].find('o'), size_t(5 + offsets[n % 6])) << n;
    }
    // Frame 4 moves the sprite 24 columns, so its body starts at 29 and only seven of its columns
    // fit before the strip ends.
    auto cut = art(PetSpecies::Fox, PetBehavior::Walk, 4);
    EXPECT_EQ(cut[6], ".............................ooooooo") << "body cut at column 35";
    EXPECT_EQ(painted_columns(art(PetSpecies::Fox, PetBehavior::Idle, 4), 6),
              "5 6 7 8 9 10 11 12 13 14 15 16 17 ")
        << "the offset belongs to walking only";
}

TEST(PetSprite, CountdownSitsBesideThePet) {
    // Glyphs are 3 by 5 cells with each cell drawn as 2 by 2 pixels, so a digit is 6 wide and 10
    // high, on rows 4 to 13. The first starts four columns after the sprite, at 22, and the others
    // follow every 8 columns: 30, 38, 46 and 54. The colon has a full place too and paints just
    // its middle columns, 40 and 41.
    const std::vector<std::string> expected{
        "............................................................",
        "............................................................",
        ".........oo.................................................",
        "........oooo................................................",
        "........oaao..........cccccc..cccccc..........cccccc..cccccc",
        ".....oaaooooaao.......cccccc..cccccc..........cccccc..cccccc",
        "....oooooooooo............cc..cc........cc....cc..cc..cc..cc",
        "....offffffffo............cc..cc........cc....cc..cc..cc..cc",
        "....offffffffo........cccccc..cccccc..........cc..cc..cc..cc",
        "....ofoffffofo........cccccc..cccccc..........cc..cc..cc..cc",
        "....ofoffffofo........cc..........cc....cc....cc..cc..cc..cc",
        "....offfoofffo........cc..........cc....cc....cc..cc..cc..cc",
        "....offffffffo........cccccc..cccccc..........cccccc..cccccc",
        "....ofssssssfo........cccccc..cccccc..........cccccc..cccccc",
        "....oooooooooo..............................................",
        ".....ooo..ooo...............................................",
        "............................................................",
        "............................................................",
    };
    EXPECT_EQ(joined(art(PetSpecies::Tomato, PetBehavior::Idle, 0, "25:00")), joined(expected));

    struct Case {
        const char* text;
        PetBehavior behavior;
        uint32_t width;
        const char* row4;  // painted columns of the glyphs' top row, countdown area only
    };
    // The width is the pet's area, a gap of four, and 8 per drawn glyph, less 2 because no space
    // follows the last. 25:00 beside a walking pet gives 36 + 4 + 40 - 2 = 78. Characters without
    // a glyph are skipped and take no place, so 1a2 is as wide as two digits: 18 + 4 + 16 - 2 =
    // 36. With no glyph at all the gap is left out too, and the pet's own width remains.
    const Case cases[] = {
        {"25:00", PetBehavior::Walk, 78,
         "40 41 42 43 44 45 48 49 50 51 52 53 64 65 66 67 68 69 "
         "72 73 74 75 76 77 "},
        {"1a2", PetBehavior::Idle, 36, "24 25 30 31 32 33 34 35 "},
        {"60:00", PetBehavior::Idle, 60,
         "22 23 24 25 26 27 30 31 32 33 34 35 46 47 48 49 50 51 "
         "54 55 56 57 58 59 "},
        {"120:00", PetBehavior::Idle, 68,
         "24 25 30 31 32 33 34 35 38 39 40 41 42 43 54 55 56 57 "
         "58 59 62 63 64 65 66 67 "},
        {"ï¼:", PetBehavior::Idle, 28, ""},  // a full-width digit takes no room
        {"", PetBehavior::Idle, 18, ""},
        {"ab", PetBehavior::Walk, 36, ""},
    };
    for (const Case& c : cases) {
        auto frame =
            pet_rgba_frame(PetSpecies::Tomato, c.behavior, 0, c.text, PixelTheme::Tomato, false);
        EXPECT_EQ(frame.width, c.width) << c.text;
        EXPECT_EQ(frame.height, 18u);
        auto rows = pet_art(frame, legend(PetSpecies::Tomato));
        std::string glyph_columns;
        for (size_t x = c.behavior == PetBehavior::Walk ? 36 : 18; x < rows[4].size(); ++x)
            if (rows[4][x] == 'c') glyph_columns += std::to_string(x) + " ";
        EXPECT_EQ(glyph_columns, c.row4) << c.text;
    }
}

TEST(PetSprite, CountdownColourFollowsTheTheme) {
    const std::pair<PixelTheme, unsigned> themes[] = {{PixelTheme::Warm, 0xff6f00},
                                                      {PixelTheme::Native, 0x34c759},
                                                      {PixelTheme::Neon, 0x05d9e8},
                                                      {PixelTheme::Pink, 0xff69b4},
                                                      {PixelTheme::Tomato, 0xf25639}};
    for (auto [theme, colour] : themes) {
        auto frame = pet_rgba_frame(PetSpecies::Fox, PetBehavior::Idle, 0, "8", theme, false);
        // Row 4, column 22 is the top left pixel of the first glyph, which an 8 paints. The pixel
        // number is multiplied by 4 for the RGBA bytes.
        const uint8_t* p = &frame.rgba[(4 * frame.width + 22) * 4];
        EXPECT_EQ(test_support::Rgb(p[0], p[1], p[2]), hex(colour));
        EXPECT_EQ(p[3], 255);
    }
}

TEST(PetSprite, SleepMarksRiseAndRestart) {
    struct Case {
        uint64_t n;
        std::vector<std::pair<int, int>> marks;
    };
    // The marks are a dash of two pixels and a single one. Both go one column right and one row up
    // per frame and start over after three. In frame 2 the dash would cover columns 17 and 18, and
    // 18 is outside the sprite.
    const Case cases[] = {{0, {{15, 2}, {16, 2}, {13, 4}}},
                          {1, {{16, 1}, {17, 1}, {14, 3}}},
                          {2, {{17, 0}, {15, 2}}},  // the dash is cut to one pixel
                          {3, {{15, 2}, {16, 2}, {13, 4}}}};
    for (const Case& c : cases) {
        auto rows = art(PetSpecies::Fox, PetBehavior::Sleep, c.n);
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
                if (at(rows, x, y) == 'z') found.push_back({x, y});
        std::sort(found.begin(), found.end());
        auto expected = c.marks;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.n;
        // The tail hangs two rows lower than idle whatever the frame: its tip from row 7.
        EXPECT_EQ(at(rows, 16, 6), '.') << c.n;
        EXPECT_EQ(at(rows, 16, 7), 'a') << c.n;
    }
}

TEST(PetSprite, PigKeepsItsSnoutAndKittenItsWhiskersInEveryBehaviour) {
    for (auto behavior : {PetBehavior::Idle, PetBehavior::Walk, PetBehavior::Sleep,
                          PetBehavior::Eat, PetBehavior::Happy}) {
        for (uint64_t n : {0u, 1u}) {
            // The body rises one row in the odd frame of Walk and Happy only, so the face is
            // looked up at its idle row plus this value.
            const int bob =
                (behavior == PetBehavior::Walk || behavior == PetBehavior::Happy) && n == 1 ? -1
                                                                                            : 0;
            auto pig = art(PetSpecies::Pig, behavior, n, std::nullopt, PixelTheme::Tomato, true);
            EXPECT_EQ(pig[size_t(12 + bob)].substr(7, 4), "oaao") << int(behavior) << n;
            EXPECT_EQ(pig[size_t(13 + bob)].substr(7, 4), "ommo") << int(behavior) << n;
            auto kitten =
                art(PetSpecies::Kitten, behavior, n, std::nullopt, PixelTheme::Tomato, true);
            for (auto [x, y] : {std::pair{4, 11},
                                {5, 11},
                                {12, 11},
                                {13, 11},
                                {5, 13},
                                {6, 13},
                                {11, 13},
                                {12, 13}})
                EXPECT_EQ(at(kitten, x, y + bob), 'o') << int(behavior) << n << " " << x;
        }
    }
}

TEST(PetSprite, DrawingNeverWritesOutsideItsBuffer) {
    // A canvas wider than the buffer holds: rows past the end are skipped, not written.
    std::vector<uint8_t> memory(18 * 10 * 4 + 64, 0xAB);
    std::span<uint8_t> buffer(memory.data(), 18 * 10 * 4);
    std::fill(buffer.begin(), buffer.end(), 0);
    draw_pet_frame(buffer, PetSpecies::Pupply, PetBehavior::Walk, 1, {18, 0});
    for (size_t i = buffer.size(); i < memory.size(); ++i) ASSERT_EQ(memory[i], 0xAB) << i;
    // A negative origin clips on the left instead of wrapping into the previous row.
    std::vector<uint8_t> shifted(18 * 18 * 4, 0);
    // Moved 12 columns to the left, columns 12 to 17 of the sprite land on 0 to 5: three of
    // outline and three of tail. Without the clip, column 11 would go to -1, which in a flat
    // buffer is column 17 of the row above.
    draw_pet_frame(shifted, PetSpecies::Fox, PetBehavior::Idle, 0, {18, -12});
    auto rows = pet_art(shifted, 18, 18, legend(PetSpecies::Fox));
    EXPECT_EQ(rows[6], "oooaaa............");
}

TEST(PetBehaviorNames, RoundTrip) {
    for (auto behavior : {PetBehavior::Idle, PetBehavior::Walk, PetBehavior::Sleep,
                          PetBehavior::Eat, PetBehavior::Happy})
        EXPECT_EQ(pet_behavior_from_name(pet_behavior_name(behavior)), behavior);
    EXPECT_EQ(pet_behavior_name(PetBehavior::Happy), "happy");
    // An unknown name gives an empty optional, not a default behaviour.
    EXPECT_EQ(pet_behavior_from_name("dance"), std::nullopt);
}

}  // namespace
