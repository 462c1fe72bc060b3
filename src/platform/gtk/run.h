#pragma once
// The application on the Linux desktop: builds the GTK backend, creates the start windows and
// runs the set-up hook as soon as the main loop runs, then runs the loop until the
// application quits. Returns only to end the process (non-zero when it could not start).
namespace tandlet::platform::gtk {

int run();

}  // namespace tandlet::platform::gtk
