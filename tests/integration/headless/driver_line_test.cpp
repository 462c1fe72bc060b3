// Request lines that are not exactly one JSON value of bounded depth are refused whole, and
// the driver goes on.
#include <gtest/gtest.h>

#include "support/driver_fixture.h"

using namespace tandlet;

namespace {

using DriverLine = test_support::HeadlessDriverTest;
using namespace std::string_literals;

// Gives arrays inside one another, so nested(2) is [[]].
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

const std::string kTimerState = R"({"op":"invoke","window":"popover","cmd":"timer_get_state"})";

// Once a recursive walk over the value overflowed the stack, even when nothing read the
// deep part.
TEST_F(DriverLine, DeepValuesAreRefusedWhereverTheySit) {
    // The deep part sits in an argument the command ignores, in an event's payload and in a field
    // the op does not know. The refusal comes from parsing, before any of these is looked at, so
    // the error is the same for all three.
    const std::string deep = nested(48000);
    for (
        const std::string& line : {
            R"({"op":"invoke","window":"popover","cmd":"timer_start","args":{"ignored":)" + deep +
                "}}",
            R"({"op":"invoke","window":"update","cmd":"event:emit","args":{"event":"x","payload":)" +
                deep + "}}",
            R"({"op":"tick","x":)" + deep + "}",
        }) {
        auto out = send(line);
        ASSERT_EQ(out.size(), 1u);
        const std::string error = out[0]["err"].get<std::string>();
        // rfind with position 0 tests for a prefix. The column is left open because it depends on
        // how much text stands before the deep part.
        EXPECT_EQ(error.rfind("request is not valid JSON: parse error at line 1, column ", 0), 0u)
            << error;
        EXPECT_NE(error.find(": nested deeper than 256 levels"), std::string::npos) << error;
    }
    // Idle shows that the refused timer_start did not run and that the driver still answers.
    EXPECT_EQ(send(kTimerState).back()["ok"]["phase"], "idle");
}

TEST_F(DriverLine, PayloadsWithinTheLimitAreDeliveredWhole) {
    // The request object and args add two levels around the payload, so the line reaches 252 of
    // the 256 allowed.
    const std::string payload = nested(250);
    auto out = send(R"({"op":"invoke","window":"update","cmd":"event:emit","args":{"event":"x",)"
                    R"("payload":)" +
                    payload + "}}");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["payload"], Json::parse(payload));
    EXPECT_EQ(out[1], Json({{"ok", nullptr}}));
}

// Once the reader stopped at the NUL and ran the request before it.
TEST(DriverLineProgram, ALineWithANulByteIsRefusedWhole) {
    test_support::TempDir dir;
    // Runs the program itself so that the NUL passes through its own line reading. The s suffix
    // makes strings that can carry a NUL appended as an ordinary character, where a plain C string
    // would end at it.
    auto run = test_support::run_driver_program(
        dir, {R"({"op":"invoke","window":"popover","cmd":"timer_start"})"s + '\0' + "garbage",
              R"({"op":"tick"})"s + std::string(2, '\0'), kTimerState});
    ASSERT_EQ(run.status, 0);
    ASSERT_GE(run.lines.size(), 3u);
    // Lines are counted from the end because the program may print others before the answers to
    // these three requests.
    const auto n = run.lines.size();
    EXPECT_EQ(Json::parse(run.lines[n - 3]),
              Json({{"err",
                     "request is not valid JSON: parse error at line 1, column 55: "
                     "unexpected NUL byte"}}));
    EXPECT_EQ(Json::parse(run.lines[n - 2]),
              Json({{"err",
                     "request is not valid JSON: parse error at line 1, column 14: "
                     "unexpected NUL byte"}}));
    // Idle proves that the timer_start in front of the first NUL was not carried out.
    EXPECT_EQ(Json::parse(run.lines[n - 1])["ok"]["phase"], "idle");
}

// A file system can leave NUL bytes after the text when the machine stops during a save.
TEST(SettingsAtStartup, NulBytesAfterTheTextFallBackToDefaultsWithOneLine) {
    test_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "config");
    const std::string saved = R"({"focusMinutes":50,"shortBreakMinutes":5,"longBreakMinutes":15,)"
                              R"("longBreakInterval":4,"displayMode":"menuBar","petSpeed":50,)"
                              R"("petOpacity":100,"notificationsEnabled":true})";
    // The text before the NUL bytes is a complete object of 168 characters, which is why the error
    // points at column 169.
    std::ofstream(dir.path() / "config" / "settings.json") << saved << std::string(64, '\0');
    headless::Driver driver(dir.path() / "config", dir.path() / "data");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(driver.start().ok());
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole of stderr is compared, so a second message would fail the test too.
    EXPECT_EQ(err, "failed to load saved settings: Failed to parse settings " +
                       (dir.path() / "config" / "settings.json").string() +
                       ": parse error at line 1, column 169: unexpected NUL byte\n");
    auto state = driver.handle_line(kTimerState);
    // 1500 seconds are the default 25 minutes. Had the 50 minutes in the file been used, this
    // would be 3000.
    EXPECT_EQ(Json::parse(state.back())["ok"]["totalSeconds"], 1500);
}

}  // namespace
