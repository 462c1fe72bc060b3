// The driver's accent and watcher ops.
#include <gtest/gtest.h>

#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

using AppearanceDriver = test_support::HeadlessDriverTest;

// A step compares the accent with the one last announced. A change gives two lines, the event and
// then a reply with the same payload; no change gives a lone null reply. The first step has
// nothing to compare with and so announces even the default.
TEST_F(AppearanceDriver, WatcherPassesAnnounceFirstThenChangesOnly) {
    auto out = send(R"({"op":"appearanceStep"})");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["event"], "appearance:changed");
    EXPECT_EQ(out[0]["target"], nullptr);
    EXPECT_EQ(out[0]["payload"]["accent"]["hex"], "#007AFF");
    EXPECT_EQ(out[1]["ok"], out[0]["payload"]);

    EXPECT_EQ(send(R"({"op":"appearanceStep"})"), std::vector<Json>{Json({{"ok", nullptr}})});

    EXPECT_EQ(send(R"({"op":"accent","red":1,"green":0.5,"blue":0,"alpha":1})").back()["ok"],
              nullptr);
    out = send(R"({"op":"appearanceStep"})");
    ASSERT_EQ(out.size(), 2u);
    // Components from 0 to 1 are scaled to 255 and rounded: 0.5 gives 127.5, hence 128.
    EXPECT_EQ(out[0]["payload"]["accent"]["cssRgb"], "rgb(255 128 0)");

    // No accent from the desktop: the default, which differs from orange and is announced.
    send(R"({"op":"accent","none":true})");
    out = send(R"({"op":"appearanceStep"})");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["payload"]["accent"]["hex"], "#007AFF");
}

TEST_F(AppearanceDriver, AccentNeedsAllFourComponents) {
    auto out = send(R"({"op":"accent","red":1,"green":0.5,"blue":0})");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["err"], "missing field `alpha`");
    // A number written as a string is not converted, and the error names the field at fault.
    out = send(R"({"op":"accent","red":"1","green":0.5,"blue":0,"alpha":1})");
    EXPECT_EQ(out[0]["err"], "field `red` must be a number");
}

}  // namespace
