/*
 * Checks through driver requests when the end of a timer period asks for permission and posts a
 * notification. The tests shorten the periods to a minute, run them with ticks, and read the
 * backend's running record of requests and posts, which is never reset between steps.
 */
#include <gtest/gtest.h>

#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

struct NotifyDriver : test_support::HeadlessDriverTest {
    // The request's result line.
    Json send(const Json& request) { return HeadlessDriverTest::send(request.dump()).back(); }
    // Saves the complete settings object: the current values are read first and only the given
    // keys replaced, so earlier changes survive.
    Json settings(const Json& changes) {
        Json s = send({{"op", "invoke"}, {"window", "settings"}, {"cmd", "settings_get"}})["ok"];
        for (auto& [k, v] : changes.items()) s[k] = v;
        return send({{"op", "invoke"},
                     {"window", "settings"},
                     {"cmd", "settings_save"},
                     {"args", {{"settings", s}}}});
    }
    // Runs whichever period is next, focus or break. Sixty ticks end it only because the test has
    // set both lengths to one minute.
    void run_focus_minute() {
        send({{"op", "invoke"}, {"window", "popover"}, {"cmd", "timer_start"}});
        send({{"op", "tick"}, {"count", 60}});
    }
};

TEST_F(NotifyDriver, FocusPeriodEndPostsOrNotByPermissionAndSetting) {
    ASSERT_TRUE(settings({{"focusMinutes", 1}, {"shortBreakMinutes", 1}}).contains("ok"));
    run_focus_minute();
    EXPECT_EQ(send({{"op", "notifications"}})["ok"],
              Json::parse(R"({"authorizationRequests":1,"posted":[{"title":"Focus complete",
                 "body":"Take a short break.","sound":"Glass"}]})"));

    EXPECT_EQ(send({{"op", "notificationPermission"}, {"answer", "denied"}}),
              Json({{"ok", nullptr}}));
    run_focus_minute();  // the break
    Json n = send({{"op", "notifications"}})["ok"];
    // Permission is asked for at each period's end, so the count rises to 2, while the denial
    // keeps the posted list at one entry.
    EXPECT_EQ(n["authorizationRequests"], 2);
    EXPECT_EQ(n["posted"].size(), 1u);

    ASSERT_TRUE(settings({{"notificationsEnabled", false}}).contains("ok"));
    // With permission granted again, only the setting can be what stops the post.
    send({{"op", "notificationPermission"}, {"answer", "granted"}});
    run_focus_minute();
    n = send({{"op", "notifications"}})["ok"];
    EXPECT_EQ(n["authorizationRequests"], 2) << "notifications off: nothing asked";
    EXPECT_EQ(n["posted"].size(), 1u);
}

TEST_F(NotifyDriver, PermissionAnswerMustBeKnown) {
    EXPECT_EQ(send({{"op", "notificationPermission"}, {"answer", "maybe"}})["err"],
              "field `answer` must be \"granted\", \"denied\" or \"error\", not \"maybe\"");
    EXPECT_EQ(send({{"op", "notificationPermission"}})["err"], "missing field `answer`");
}

}  // namespace
