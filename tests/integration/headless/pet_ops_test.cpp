// The pet's driver ops as a script would use them.
#include <gtest/gtest.h>

#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

// Hides the fixture's `send` and keeps only the last line, so events sent before the result are
// dropped.
struct PetDriver : test_support::HeadlessDriverTest {
    // The request's result line.
    Json send(const std::string& line) { return HeadlessDriverTest::send(line).back(); }
};

TEST_F(PetDriver, RenderAnswersTheFrame) {
    Json frame =
        send(R"({"op":"render","species":"pig","behavior":"walk","n":3,"countdown":"05:00",)"
             R"("theme":"neon","fixedOrigin":false})")["ok"];
    // This comes to 78 pixels, the width the size check below and the tray step also use.
    EXPECT_EQ(frame["width"], 36 + 5 * 8 + 2);
    EXPECT_EQ(frame["height"], 18);
    // Four bytes a pixel give 78 * 18 * 4 = 5616 bytes; base64 turns each 3 bytes into 4
    // characters, so the text is 7488 long.
    EXPECT_EQ(frame["rgba"].get<std::string>().size(), size_t((78 * 18 * 4 + 2) / 3 * 4));

    struct Case {
        const char* line;
        const char* error;
    };
    // Each error names the field at fault, whether it is absent, has an unknown value or is out of
    // range.
    for (auto c :
         {Case{R"({"op":"render","behavior":"idle"})", "missing field `species`"},
          Case{R"({"op":"render","species":"dog","behavior":"idle"})",
               "field `species` has an unknown value `dog`"},
          Case{R"({"op":"render","species":"fox","behavior":"idle","n":-1})",
               "field `n` must be a whole number from 0"},
          Case{R"({"op":"desktopPetMouse","type":"wheel","windowX":0,"windowY":0,)"
               R"("screenX":0,"screenY":0})",
               "field `type` has an unknown value `wheel`"},
          Case{R"({"op":"desktopPetMouse","type":"up","windowX":0})", "missing field `windowY`"}})
        EXPECT_EQ(send(c.line), Json({{"err", c.error}})) << c.line;
}

TEST_F(PetDriver, TrayPetFollowsTheTimerAndTheDesktopPetItsMode) {
    send(R"({"op":"invoke","window":"popover","cmd":"timer_start","args":{}})");
    Json step = send(R"({"op":"menuBarPetStep"})")["ok"];
    EXPECT_EQ(step["behavior"], "walk");
    EXPECT_EQ(step["title"], "");
    // The running timer makes the pet walk, and its image is as wide as the frame rendered with a
    // countdown above.
    EXPECT_EQ(step["width"], 78);

    Json hidden = send(R"({"op":"desktopPet"})")["ok"];
    EXPECT_EQ(hidden["exists"], false);
    // Stepping a desktop pet that does not exist is no error: it answers null, and the next
    // request shows that it did not create one.
    EXPECT_EQ(send(R"({"op":"desktopPetStep"})"), Json({{"ok", nullptr}}));
    EXPECT_EQ(send(R"({"op":"desktopPet"})")["ok"]["exists"], false);
}

}  // namespace
