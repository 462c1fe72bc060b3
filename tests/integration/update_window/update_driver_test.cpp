// The update window's typical sequences as the settings and update pages drive them.
#include <gtest/gtest.h>

#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

// Talks to the headless driver in JSON text. Each request gives back a list in which the events it
// caused come first and the reply comes last, so the tests read events from the front and the
// reply from back().
struct UpdateDriver : test_support::HeadlessDriverTest {
    // This hides the base class's send, so the call must be qualified: unqualified, the dumped
    // string would convert back to a Json and the function would call itself without end.
    std::vector<Json> send(const Json& request) { return HeadlessDriverTest::send(request.dump()); }
    std::vector<Json> invoke(const char* window, const char* cmd, Json args = Json::object()) {
        return send({{"op", "invoke"}, {"window", window}, {"cmd", cmd}, {"args", args}});
    }
    // A window that was not created reads as null, because operator[] on a non-const Json adds the
    // missing key.
    Json update_window() { return send({{"op", "windows"}}).back()["ok"]["update"]; }
};

TEST_F(UpdateDriver, AutomaticCheck) {
    auto out = invoke("settings", "update_open", {{"manual", false}});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], Json::parse(R"({"event":"update:check","target":"update",)"
                                  R"("payload":"automatic"})"));
    EXPECT_EQ(out[1], Json({{"ok", nullptr}}));
    EXPECT_EQ(update_window()["visible"], false);
    EXPECT_EQ(invoke("update", "update_take_request").back()["ok"], "automatic");
    EXPECT_EQ(invoke("update", "update_show").back()["ok"], nullptr);
    EXPECT_EQ(update_window()["visible"], true);
    EXPECT_EQ(update_window()["focused"], true);
}

TEST_F(UpdateDriver, ManualCheckThenCloseButton) {
    invoke("settings", "update_open", {{"manual", true}});
    Json w = update_window();
    // No update_show was sent: a manual request shows the window by itself.
    EXPECT_EQ(w["visible"], true);
    EXPECT_EQ(w["focused"], true);
    EXPECT_EQ(w["alwaysOnTop"], true);
    EXPECT_EQ(w["decorations"], true);
    EXPECT_EQ(invoke("update", "update_take_request").back()["ok"], "manual");

    auto out = send({{"op", "closeWindow"}, {"label", "update"}});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], Json::parse(R"({"event":"update:dismissed","target":null,"payload":null})"));
    EXPECT_EQ(update_window()["visible"], false);
}

TEST_F(UpdateDriver, AutomaticWhileManualPendingStaysManual) {
    invoke("settings", "update_open", {{"manual", true}});
    auto out = invoke("settings", "update_open", {{"manual", false}});
    // The second request asked for an automatic check; the pending manual one decides the payload.
    EXPECT_EQ(out[0]["payload"], "manual");
    EXPECT_EQ(invoke("update", "update_take_request").back()["ok"], "manual");
    EXPECT_EQ(invoke("update", "update_take_request").back()["ok"], nullptr);
}

TEST_F(UpdateDriver, MissingManualArgumentIsRejectedBeforeAnyWork) {
    auto out = invoke("settings", "update_open");
    // One entry means the error reply stands alone, with no event before it.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].contains("err"));
    EXPECT_TRUE(update_window().is_null()) << "no window created";
}

}  // namespace
