/*
 * Sends JSON request lines to the headless driver and checks the lines that come back. A request's
 * events come before its result line, which holds `ok` or `err`, so the tests take `back()` for
 * the result and index the lines before it for events. Timer state carries over from one request
 * to the next within a test, so the order of the sends matters. The last test checks the same
 * protocol on the real program through pipes.
 */
#include <gtest/gtest.h>

#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

using DriverFixture = test_support::HeadlessDriverTest;

TEST_F(DriverFixture, BadRequestsAnswerWithErrorsAndTheDriverGoesOn) {
    struct Case {
        const char* line;
        const char* error;
    };
    // The parser's column is where the text stops fitting: `n` could begin `null`, so "not json"
    // fails at column 2 with 'no' read.
    for (auto c :
         {Case{"not json",
               "request is not valid JSON: parse error at line 1, column 2: syntax error while "
               "parsing value - invalid literal; last read: 'no'"},
          Case{"[1,2]", "request must be a JSON object"},
          Case{R"({"op":"fly"})", "unknown op `fly`"}, Case{R"({"nope":1})", "missing field `op`"},
          Case{R"({"op":"invoke","cmd":"timer_start"})", "missing field `window`"},
          Case{R"({"op":"closeWindow","label":"nowhere"})", "window not found: nowhere"},
          Case{R"({"op":"tick","count":-2})", "field `count` must not be negative"}}) {
        auto out = send(c.line);
        ASSERT_EQ(out.size(), 1u) << c.line;
        EXPECT_EQ(out[0], Json({{"err", c.error}})) << c.line;
    }
    // The same driver must still answer a good request after all the bad ones, with the timer
    // untouched.
    EXPECT_EQ(
        send(R"({"op":"invoke","window":"popover","cmd":"timer_get_state"})").back()["ok"]["phase"],
        "idle");
}

TEST_F(DriverFixture, StartWindowsExistHidden) {
    Json windows = send(R"({"op":"windows"})").back()["ok"];
    std::vector<std::string> labels;
    for (auto& [label, w] : windows.items()) {
        labels.push_back(label);
        EXPECT_FALSE(w["visible"].get<bool>()) << label;
        EXPECT_FALSE(w["resizable"].get<bool>()) << label;
    }
    // The order counts in this comparison. `popover` is not among the windows, though requests may
    // name it as their window.
    EXPECT_EQ(labels, (std::vector<std::string>{"activity", "notch", "pet", "settings"}));
    EXPECT_EQ(windows["settings"]["title"], "Tandlet Settings");
    EXPECT_EQ(windows["activity"]["size"], Json({{"width", 680.0}, {"height", 850.0}}));
    EXPECT_EQ(windows["pet"]["transparent"], true);
}

TEST_F(DriverFixture, TickRunsAFocusPeriodToItsEnd) {
    send(R"({"op":"invoke","window":"popover","cmd":"timer_start"})");
    auto out = send(R"({"op":"tick","count":1500})");
    // 1500 tick events, one phase change and the result make 1502 lines. The line at index i
    // carries 1499 - i seconds, so index 1498 shows 1.
    ASSERT_EQ(out.size(), 1502u);
    EXPECT_EQ(out[1498]["payload"]["remainingSeconds"], 1);
    EXPECT_EQ(out[1499]["event"], "timer:tick");
    EXPECT_EQ(out[1500]["event"], "timer:phase-changed");
    EXPECT_EQ(out[1500]["target"], nullptr);
    EXPECT_EQ(out[1501]["ok"]["phase"], "shortBreak");
    // Nothing has started the break, so this tick has no running period to advance and answers
    // null.
    EXPECT_EQ(send(R"({"op":"tick"})").back(), Json({{"ok", nullptr}}));
}

TEST_F(DriverFixture, FaultsMakePublishingFail) {
    // The fault stays on for later requests, so the timer command reports the failed event as its
    // own error.
    send(R"({"op":"faults","emit":true})");
    auto out = send(R"({"op":"invoke","window":"popover","cmd":"timer_start"})");
    ASSERT_EQ(out.size(), 1u) << "no event line for a failed publish";
    EXPECT_EQ(out[0]["err"], "Failed to emit timer event: event delivery failed");
}

// The real program over pipes: start-up output, then one result line per request.
TEST(DriverProgram, AnswersOverStandardStreams) {
    tandlet::test_support::TempDir dir;
    auto run = test_support::run_driver_program(
        dir, {R"({"op":"invoke","window":"popover","cmd":"timer_start","args":{}})",
              R"({"op":"tick","count":2})", "garbage"});
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> lines;
    bool ready = false;
    // Start-up events come first; the requests' lines follow the ready line.
    for (const auto& l : run.lines) {
        // `ready` stays true once set, so the ready line itself becomes `lines[0]`.
        ready = ready || l == R"({"ok":"ready"})";
        if (ready) lines.push_back(l);
    }
    ASSERT_TRUE(ready);
    // The seven lines are ready, the start's event and result, two ticks with their result, and
    // the error for "garbage".
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], R"({"event":"timer:tick","target":null,"payload":{"phase":"focus",)"
                        R"("remainingSeconds":1500,"totalSeconds":1500,"completedFocusSessions":0,)"
                        R"("isRunning":true,"isPaused":false}})");
    EXPECT_EQ(Json::parse(lines[2])["ok"]["remainingSeconds"], 1500);
    EXPECT_EQ(Json::parse(lines[4])["event"], "timer:tick");
    EXPECT_EQ(Json::parse(lines[5])["ok"]["remainingSeconds"], 1498);
    EXPECT_EQ(lines[6],
              R"({"err":"request is not valid JSON: parse error at line 1, column 1: syntax error )"
              R"(while parsing value - invalid literal; last read: 'g'"})");
}

}  // namespace
