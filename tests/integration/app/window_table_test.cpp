// Each window's page reaches only the platform facilities it uses, through the driver as
// through the desktop bridge; and no page publishes an event that only the back end sends.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

// The window name in the request is all that says who is calling, so a test can pose as any page,
// or as a caller that is no window at all.
struct PageGrants : test_support::HeadlessDriverTest {
    // A request's output is the events it published followed by its answer, so the last line is
    // the answer and the events are dropped here. Use invoke_lines where published events matter.
    Json invoke(const std::string& window, const std::string& cmd, Json args = Json::object()) {
        auto out =
            send(Json{{"op", "invoke"}, {"window", window}, {"cmd", cmd}, {"args", args}}.dump());
        return out.back();
    }
    // Keeps the whole output, so a test can tell an answer that came alone from one that followed
    // a published event.
    std::vector<Json> invoke_lines(const std::string& window, const std::string& cmd, Json args) {
        return send(
            Json{{"op", "invoke"}, {"window", window}, {"cmd", cmd}, {"args", args}}.dump());
    }
    // Tests compare the full text, so a request that failed for another reason, such as a bad
    // argument, does not pass as a refusal.
    static std::string refusal(const std::string& facility) {
        return facility + " not allowed: the window's capability does not grant it";
    }
};

// A facility left out of this list is not tried from any window in the table test, so a new one
// has to be added here as well as to kGranted.
const std::vector<std::string> kFacilities = {
    "event:listen",
    "event:unlisten",
    "event:emit",
    "event:emit_to",
    "app:version",
    "app:name",
    "window:start_dragging",
    "window:inner_position",
    "window:inner_size",
    "window:scale_factor",
    "window:set_size",
    "window:show",
    "window:hide",
    "autostart:is_enabled",
    "autostart:enable",
    "autostart:disable",
    "opener:open_url",
    "updater:check",
    "updater:download_and_install",
    "updater:close",
    "process:restart",
};

// What each page calls, and nothing more.
const std::map<std::string, std::set<std::string>> kGranted = {
    {"popover", {"event:listen", "event:unlisten", "opener:open_url"}},
    {"pet",
     {"event:listen", "event:unlisten", "window:start_dragging", "window:inner_position",
      "window:inner_size", "window:scale_factor"}},
    {"notch", {"event:listen", "event:unlisten"}},
    {"settings",
     {"event:listen", "event:unlisten", "opener:open_url", "app:version", "autostart:is_enabled",
      "autostart:enable", "autostart:disable", "updater:check"}},
    {"activity", {"event:listen", "event:unlisten", "opener:open_url"}},
    {"update",
     {"event:listen", "event:unlisten", "event:emit", "opener:open_url", "app:version",
      "updater:check", "updater:download_and_install", "updater:close", "process:restart"}},
    {"", {}},  // a caller that is no window
    {"elsewhere", {}},
};

// Granted facilities that are safe to run here (no network, no restart), with their answer.
const std::map<std::string, std::pair<Json, Json>> kRunnable = {
    {"event:listen", {{{"event", "timer:tick"}}, nullptr}},
    {"event:unlisten", {{{"event", "timer:tick"}}, nullptr}},
    {"app:version", {Json::object(), "0.3.0"}},
    {"window:inner_size", {Json::object(), {{"width", 120}, {"height", 120}}}},
    {"window:start_dragging", {Json::object(), nullptr}},
    {"autostart:is_enabled", {Json::object(), false}},
    {"opener:open_url", {{{"url", "https://example.org/"}}, nullptr}},
};

// Tries the full product, 8 callers times 21 facilities, so a grant that is too wide fails just as
// one that is missing does.
TEST_F(PageGrants, EachWindowIsGrantedExactlyWhatItsPageCalls) {
    for (const auto& [window, granted] : kGranted) {
        for (const auto& facility : kFacilities) {
            SCOPED_TRACE(window + " " + facility);
            const bool allowed = granted.count(facility) > 0;
            auto runnable = kRunnable.find(facility);
            // The skip covers granted pairs only. The same facility is still tried from windows
            // without it: process:restart is passed over for update but must be refused for
            // popover.
            if (allowed && runnable == kRunnable.end()) continue;  // has effects; below
            Json args = allowed ? runnable->second.first : Json{{"event", "x"}, {"rid", 1}};
            Json reply = invoke(window, facility, args);
            if (!allowed) {
                EXPECT_EQ(reply, Json({{"err", refusal(facility)}}));
            } else {
                EXPECT_EQ(reply, Json({{"ok", runnable->second.second}}));
            }
        }
    }
}

TEST_F(PageGrants, OnlyTheUpdatePageRestartsTheProgram) {
    for (const char* window : {"pet", "popover", "notch", "settings", "activity"}) {
        SCOPED_TRACE(window);
        EXPECT_EQ(invoke(window, "process:restart"), Json({{"err", refusal("process:restart")}}));
        // Both outcomes in one comparison: settings must get no error, the other four must get
        // one. The call from settings really runs.
        EXPECT_EQ(invoke(window, "autostart:enable").contains("err"),
                  std::string(window) != "settings");
    }
    // The answers alone would not show that a refused restart had no effect; the count does. It is
    // still 0 after five refusals and becomes 1 after the one granted call.
    EXPECT_EQ(driver.app().restarts(), 0);
    EXPECT_EQ(invoke("update", "process:restart"), Json({{"ok", nullptr}}));
    EXPECT_EQ(driver.app().restarts(), 1);
}

// Sends from update because it holds event:emit. The call gets past the window's grant, and the
// refusal comes from the check on the event's name, with a different text from refusal().
TEST_F(PageGrants, NoPagePublishesAnEventOnlyTheBackEndSends) {
    for (const char* event : {"timer:tick", "timer:phase-changed", "settings:changed",
                              "appearance:changed", "notch:unavailable", "update:check",
                              "update:dismissed", "updater:progress", "away:notice"}) {
        SCOPED_TRACE(event);
        Json tick = {{"phase", "focus"}, {"remainingSeconds", 1}};
        auto out = invoke_lines("update", "event:emit", {{"event", event}, {"payload", tick}});
        // A published event would stand before the answer and make two lines. The size is asserted
        // because out[0] is read next.
        ASSERT_EQ(out.size(), 1u) << "nothing was published";
        EXPECT_EQ(out[0], Json({{"err", std::string("event:emit of ") + event +
                                            " not allowed: only the back end publishes it"}}));
    }
    // Nor to one window: a page has no event:emit_to at all.
    EXPECT_EQ(invoke("update", "event:emit_to",
                     {{"target", "popover"}, {"event", "timer:tick"}, {"payload", nullptr}}),
              Json({{"err", refusal("event:emit_to")}}));
}

// The counterpart of the test above. update:availability shares its prefix with update:check and
// update:dismissed, which are refused, so the rule has to go by the full event name.
TEST_F(PageGrants, TheUpdatePageStillPublishesWhatItFound) {
    Json found = {{"version", "0.4.0"}, {"notes", "faster"}};
    auto out = invoke_lines("update", "event:emit",
                            {{"event", "update:availability"}, {"payload", found}});
    ASSERT_EQ(out.size(), 2u);
    // The event line comes before the answer, and a null target means it was sent to no window in
    // particular.
    EXPECT_EQ(out[0],
              Json({{"event", "update:availability"}, {"target", nullptr}, {"payload", found}}));
    EXPECT_EQ(out[1], Json({{"ok", nullptr}}));
}

}  // namespace
