/*
 * These tests check how a command context reads typed arguments from a JSON object and looks up
 * shared state, and what its errors say. Each test builds a bare headless app in a fresh folder
 * and a context with a window label, a command name and arguments, then calls the accessors
 * directly. No command handler runs, so a failure comes from the accessor itself.
 */
#include <gtest/gtest.h>

#include "command/command_table.h"
#include "platform/headless/headless_app.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

using namespace tandlet;
using tandlet::command::CommandContext;

namespace {

struct ArgCase {
    const char* args;
    const char* key;
    bool ok;
    // Read only for cases that should fail; it tells a wrong type from an absent key.
    const char* error_fragment;
};

class CountArgTest : public ::testing::TestWithParam<ArgCase> {};

TEST_P(CountArgTest, ReadsOnlyUnsigned32BitIntegers) {
    test_support::TempDir dir;
    platform::headless::HeadlessApp app(dir.path(), dir.path());
    const auto& c = GetParam();
    Json args = Json::parse(c.args);
    std::string window = "main", cmd = "focus_session_save";
    CommandContext ctx(app, window, cmd, args);
    auto r = ctx.count_arg(c.key);
    EXPECT_EQ(r.ok(), c.ok) << c.args;
    // A failure must name both the command and the key, so that the caller can tell which argument
    // of which call was refused.
    if (!c.ok) {
        EXPECT_NE(r.error().find("focus_session_save"), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(c.key), std::string::npos) << r.error();
        EXPECT_NE(r.error().find(c.error_fragment), std::string::npos) << r.error();
    }
}

// The range ends are 0 and 4294967295, the largest unsigned 32-bit value; one more must be
// refused, not wrapped to 0. Numbers in strings and fractions are not converted. A key holding
// null is present with the wrong type, whereas arguments that are null as a whole count as lacking
// the key.
INSTANTIATE_TEST_SUITE_P(
    CommandLayer, CountArgTest,
    ::testing::Values(
        ArgCase{R"({"durationSeconds": 1500})", "durationSeconds", true, ""},
        ArgCase{R"({"durationSeconds": 0})", "durationSeconds", true, ""},
        ArgCase{R"({"durationSeconds": 4294967295})", "durationSeconds", true, ""},
        ArgCase{R"({"durationSeconds": 4294967296})", "durationSeconds", false, "invalid type"},
        ArgCase{R"({"durationSeconds": -1})", "durationSeconds", false, "invalid type"},
        ArgCase{R"({"durationSeconds": 1.5})", "durationSeconds", false, "invalid type"},
        ArgCase{R"({"durationSeconds": "1500"})", "durationSeconds", false, "invalid type"},
        ArgCase{R"({"durationSeconds": null})", "durationSeconds", false, "invalid type"},
        ArgCase{R"({})", "durationSeconds", false, "missing required key"},
        ArgCase{R"(null)", "durationSeconds", false, "missing required key"}));

TEST(CommandLayer, StringAndBoolArgumentsAreTypeChecked) {
    test_support::TempDir dir;
    platform::headless::HeadlessApp app(dir.path(), dir.path());
    // `endDate` is a number where a string is wanted and `manual` a string where a bool is wanted;
    // `startDate` is left out so that its lookup meets a missing key.
    Json args = Json::parse(R"({"endDate": 20250101, "manual": "yes", "date": "2025-01-01"})");
    std::string window = "settings", cmd = "focus_heatmap";
    CommandContext ctx(app, window, cmd, args);
    EXPECT_TRUE(ctx.string_arg("date").ok());
    EXPECT_NE(ctx.string_arg("endDate").error().find("`endDate`"), std::string::npos);
    EXPECT_NE(ctx.bool_arg("manual").error().find("`manual`"), std::string::npos);
    EXPECT_NE(ctx.string_arg("startDate").error().find("missing required key startDate"),
              std::string::npos);
}

TEST(CommandLayer, UnregisteredStateIsTheLayersOwnFailure) {
    test_support::TempDir dir;
    platform::headless::HeadlessApp app(dir.path(), dir.path());
    Json args = Json::object();
    std::string window = "popover", cmd = "timer_start";
    CommandContext ctx(app, window, cmd, args);
    // Nothing here registers an `int` as state, so the lookup has to come back as an error that
    // names the command.
    auto r = ctx.state<int>();
    // The assertion ends the test on an unexpected success, so the error is read only from a
    // failed result.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("timer_start"), std::string::npos);
}

}  // namespace
