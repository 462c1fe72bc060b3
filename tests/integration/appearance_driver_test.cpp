// The driver's accent and watcher ops.
#include <gtest/gtest.h>

#include "driver.h"
#include "support/temp_dir.h"

using namespace tandlet;

namespace {

// dir is declared before driver, so it is destroyed after it and the folders outlive the driver
// that uses them.
struct AppearanceDriver : ::testing::Test {
    test_support::TempDir dir;
    headless::Driver driver{dir.path() / "config", dir.path() / "data"};
    void SetUp() override { ASSERT_TRUE(driver.start().ok()); }
    std::vector<Json> send(const std::string& line) {
        std::vector<Json> out;
        for (auto& l : driver.handle_line(line)) out.push_back(Json::parse(l));
        return out;
    }
};

// A pass that finds a change gives two lines, the event and then an answer repeating its payload.
// A pass without one gives a single null answer. The last snapshot lives in the driver between
// requests, so the order of the steps matters.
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
    EXPECT_EQ(out[0]["payload"]["accent"]["cssRgb"], "rgb(255 128 0)");

    // No accent from the desktop: the default, which differs from orange and is announced.
    send(R"({"op":"accent","none":true})");
    out = send(R"({"op":"appearanceStep"})");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["payload"]["accent"]["hex"], "#007AFF");
}

// A missing component is an error rather than a default, and the text "1" is not converted to a
// number. Switching the accent off takes the separate "none" form used above.
TEST_F(AppearanceDriver, AccentNeedsAllFourComponents) {
    auto out = send(R"({"op":"accent","red":1,"green":0.5,"blue":0})");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["err"], "missing field `alpha`");
    out = send(R"({"op":"accent","red":"1","green":0.5,"blue":0,"alpha":1})");
    EXPECT_EQ(out[0]["err"], "field `red` must be a number");
}

}  // namespace
