#pragma once
// Drives the desktop application in this process for the desktop tests: starts the GTK
// backend as the program does, waits for the start pages, and evaluates script in a page.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "main_loop.h"
#include "platform/gtk/gtk_app.h"

namespace tandlet::desktop_test {

// Runs `body` as the body of an async function in the window's page and answers the JSON
// text of its value, or the text of the exception it threw.
Result<std::string> evaluate(WebKitWebView* view, const std::string& body);

// Waits until `painted` has drawn two animation frames, then photographs the whole virtual
// screen into the test's artefacts (TANDLET_TEST_ARTIFACTS) and answers the file.
Result<std::filesystem::path> photograph_screen(WebKitWebView* painted, const std::string& name);

// Runs the loop until every window created at start with its page has loaded it (document
// and scripts ran); false when the time ran out first.
bool wait_for_start_pages(platform::gtk::GtkApp& app);

// The application, started once for the whole test program.
platform::gtk::GtkApp& desktop_app();

}  // namespace tandlet::desktop_test
