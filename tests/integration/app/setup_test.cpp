// The start-up of the application on the in-memory backend.
#include <gtest/gtest.h>

#include <string>

#include "app/instance_commands.h"
#include "app/setup.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

using namespace tandlet;
using app::InstanceCommand;

namespace {

// A tray that cannot be set up is left out: the timer still starts and runs.
class NoTrayMenuApp : public platform::headless::HeadlessApp {
  public:
    using HeadlessApp::HeadlessApp;
    Status set_tray_menu(const std::string&, const platform::Menu&) override {
        return fail("the panel refused the menu");
    }
};

TEST(OptionalParts, ATrayThatCannotStartIsReportedInOneLineAndLeftOut) {
    test_support::TempDir dir;
    NoTrayMenuApp a(dir.path() / "config", dir.path() / "data");
    app::register_managed_state(a);
    ASSERT_TRUE(app::create_start_windows(a).ok());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app::run_setup_hook(a, {.start_workers = false}).ok());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "the tray icon could not be set up: the panel refused the menu\n");
    app::InstanceReply started = app::run_instance_command(a, InstanceCommand::Start);
    EXPECT_EQ(started.exit_status, 0) << started.err;
}

}  // namespace
