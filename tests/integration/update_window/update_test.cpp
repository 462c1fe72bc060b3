/*
 * Runs the update window's commands in-process against a recording app and checks the window
 * state, the emitted events and the request kept for the update page. Settings opens the window
 * with update_open, which stores a pending kind and emits update:check; the update page then
 * collects that kind with update_take_request, which empties it. The tests follow this path
 * through manual and automatic requests, wrong callers, closing, a failing send and a poisoned
 * lock. Events pile up in the app until take_events drains them, so a test that counts events has
 * to drain the earlier ones first.
 */
#include <gtest/gtest.h>

#include "app/page_requests.h"
#include "support/recording_app.h"
#include "update_window/update.h"

using namespace tandlet;
using tandlet::test_support::RecordingApp;

namespace {

struct UpdateFixture : ::testing::Test {
    RecordingApp r;
    // Drops anything recorded while the app was built, so the event counts in the tests begin at
    // zero.
    void SetUp() override { r.take_events(); }

    // Hands back the raw result, for tests that expect an error; ok() is the variant for calls
    // that must succeed.
    Result<Json> call(const std::string& window, const std::string& cmd,
                      const Json& args = Json::object()) {
        return app::handle_page_request(r.app, window, cmd, args);
    }
    Json ok(const std::string& window, const std::string& cmd, const Json& args = Json::object()) {
        auto result = call(window, cmd, args);
        EXPECT_TRUE(result.ok()) << cmd << ": " << (result.ok() ? "" : result.error());
        // After a failure the test goes on with a string that equals neither null nor a request
        // kind, so the caller's own comparison fails too instead of passing by chance.
        return result.ok() ? *result : Json("<failed>");
    }
    // The window has to exist already: at() does not create a missing entry.
    const platform::headless::WindowState& update_window() { return r.app.windows().at("update"); }
};

TEST_F(UpdateFixture, AutomaticCheckCreatesTheWindowHiddenAndForwardsTheRequest) {
    ASSERT_FALSE(r.app.has_window("update"));
    EXPECT_EQ(ok("settings", "update_open", {{"manual", false}}), nullptr);

    const auto& w = update_window();
    EXPECT_FALSE(w.visible);
    EXPECT_FALSE(w.focused);
    EXPECT_EQ(w.title, "Tandlet Update");
    EXPECT_EQ(w.spec.url, "index.html?window=update");
    EXPECT_EQ(w.size.width, 440);
    EXPECT_EQ(w.size.height, 360);
    EXPECT_TRUE(w.always_on_top);

    auto events = r.take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "update:check");
    EXPECT_EQ(events[0].target, "update");
    EXPECT_EQ(events[0].payload, "automatic");

    EXPECT_EQ(ok("update", "update_take_request"), "automatic");
    // The first take emptied the pending request, so a second one finds null.
    EXPECT_EQ(ok("update", "update_take_request"), nullptr);
    EXPECT_EQ(ok("update", "update_hide"), nullptr);
    EXPECT_FALSE(update_window().visible);
}

TEST_F(UpdateFixture, ManualCheckShowsAndFocusesAtOnceAndIsNeverDowngraded) {
    ok("settings", "update_open", {{"manual", true}});
    EXPECT_TRUE(update_window().visible);
    EXPECT_TRUE(update_window().focused);
    EXPECT_EQ(r.take_events().at(0).payload, "manual");

    // An automatic request while the manual one is pending stays manual, window and event alike.
    ok("settings", "update_open", {{"manual", false}});
    // Exactly one event although a request was already pending: the second open still tells the
    // page, but with the kind that was kept.
    auto events = r.take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, "manual");
    EXPECT_EQ(ok("update", "update_take_request"), "manual");
    EXPECT_EQ(ok("update", "update_take_request"), nullptr);

    // Taken requests leave nothing behind: the next automatic one is automatic again.
    ok("settings", "update_open", {{"manual", false}});
    EXPECT_EQ(ok("update", "update_take_request"), "automatic");
}

TEST_F(UpdateFixture, CallerChecksComeFirstAndLeaveThePendingKindAlone) {
    struct Case {
        const char* window;
        const char* cmd;
        Json args;
        const char* error;
    };
    const char* only_settings = "Only Settings can request an update check";
    const char* only_update = "Only the update window can manage update state";
    // The pending kind is automatic on purpose. If one of the rejected manual requests below got
    // through, the final take would answer "manual"; if the rejected take got through, it would
    // answer null.
    ok("settings", "update_open", {{"manual", false}});
    r.take_events();
    // Both directions are covered: update_open from windows other than settings, and the update
    // window's own commands from settings, popover and activity.
    for (const auto& c : {Case{"popover", "update_open", {{"manual", true}}, only_settings},
                          Case{"update", "update_open", {{"manual", true}}, only_settings},
                          Case{"settings", "update_take_request", Json::object(), only_update},
                          Case{"settings", "update_hide", Json::object(), only_update},
                          Case{"popover", "update_show", Json::object(), only_update},
                          Case{"activity", "update_set_title", {{"title", "x"}}, only_update}}) {
        auto result = call(c.window, c.cmd, c.args);
        ASSERT_FALSE(result.ok()) << c.window << " " << c.cmd;
        EXPECT_EQ(result.error(), c.error) << c.window << " " << c.cmd;
    }
    EXPECT_TRUE(r.take_events().empty());
    EXPECT_FALSE(update_window().visible) << "a rejected manual request shows nothing";
    EXPECT_EQ(update_window().title, "Tandlet Update");
    EXPECT_EQ(ok("update", "update_take_request"), "automatic")
        << "neither the rejected manual requests nor the rejected take touched it";
}

TEST_F(UpdateFixture, UpdateWindowCommandsBeforeTheWindowExistsDoNothing) {
    // The caller is the right one here, so the null answers come from the absent window and not
    // from the caller check.
    for (const char* cmd : {"update_show", "update_hide"})
        EXPECT_EQ(ok("update", cmd), nullptr) << cmd;
    EXPECT_EQ(ok("update", "update_set_title", {{"title", "Tandlet 0.4.0"}}), nullptr);
    EXPECT_FALSE(r.app.has_window("update"));
}

TEST_F(UpdateFixture, ShowHideAndRetitleFromTheUpdatePage) {
    ok("settings", "update_open", {{"manual", false}});
    ok("update", "update_set_title", {{"title", "Update available"}});
    EXPECT_EQ(update_window().title, "Update available");
    ok("update", "update_show");
    EXPECT_TRUE(update_window().visible);
    EXPECT_TRUE(update_window().focused);
    ok("update", "update_hide");
    EXPECT_FALSE(update_window().visible);
}

TEST_F(UpdateFixture, ClosingHidesTheWindowAndTellsEveryWindow) {
    ok("settings", "update_open", {{"manual", true}});
    r.take_events();
    ASSERT_TRUE(r.app.request_close("update").ok());
    ASSERT_TRUE(r.app.has_window("update")) << "closing never destroys it";
    EXPECT_FALSE(update_window().visible);
    auto events = r.take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "update:dismissed");
    // No target means the event is addressed to every window, so Settings can learn of the
    // dismissal as well.
    EXPECT_FALSE(events[0].target.has_value());
    EXPECT_EQ(events[0].payload, nullptr);

    // The same window serves the next request; it is not created twice.
    EXPECT_EQ(ok("settings", "update_open", {{"manual", true}}), nullptr);
    EXPECT_TRUE(update_window().visible);

    // A failing send does not stop the hide.
    r.app.set_emit_fails(true);
    ASSERT_TRUE(r.app.request_close("update").ok());
    EXPECT_FALSE(update_window().visible);
}

TEST_F(UpdateFixture, FailedSendKeepsTheRequestForTheNextTake) {
    r.app.set_emit_fails(true);
    auto result = call("settings", "update_open", Json{{"manual", false}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Failed to emit update request: event delivery failed");
    r.app.set_emit_fails(false);
    // The request was stored although its event failed, so a page that asks later still gets it.
    EXPECT_EQ(ok("update", "update_take_request"), "automatic");
}

TEST_F(UpdateFixture, PoisonedRequestLockIsReportedAndNeverCleared) {
    auto* state = r.app.state<update_window::UpdateRequestState>();
    ASSERT_NE(state, nullptr);
    try {
        // The exception leaves the block while the guard is held. The guard is released during
        // unwinding, and that is what poisons the lock.
        auto guard = state->pending.lock();
        throw std::runtime_error("holder ended abnormally");
    } catch (const std::runtime_error&) {
    }
    // The second round shows that reporting the error does not reset the lock: both commands fail
    // the same way again.
    for (int i = 0; i < 2; ++i) {
        auto opened = call("settings", "update_open", Json{{"manual", true}});
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), "Update request state is unavailable");
        auto taken = call("update", "update_take_request");
        ASSERT_FALSE(taken.ok());
        EXPECT_EQ(taken.error(), "Update request state is unavailable");
    }
    EXPECT_FALSE(r.app.has_window("update")) << "no window work after the lock failed";
    EXPECT_TRUE(r.take_events().empty());
}

}  // namespace
