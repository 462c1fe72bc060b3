#pragma once
// Where no tray icon can be seen (no tray host on the desktop, or a Wayland session without
// XWayland, where a popover cannot be placed), the popover's page is a normal window: with a
// title bar, in the taskbar, centred, hidden on close and opened again by launching the
// program again. When a tray icon shows again the window hides and the popover goes back to
// opening under the icon. Main thread.
#include "platform/gtk/gtk_app.h"

namespace tandlet::platform::gtk {

class FallbackWindow {
  public:
    explicit FallbackWindow(GtkApp& app) : app_(app) {}

    // The popover's page as a normal window, shown and focused; created when missing.
    void open();
    // Only presents the popover as a normal window from now on (when it shows, it shows so).
    void adopt();
    // A tray icon shows: the window hides and the popover is a popover again. Nothing to do
    // when the popover is a normal window for good (set_permanent).
    void leave();
    // Wayland without XWayland: the popover stays a normal window whatever the tray does.
    void set_permanent() { permanent_ = true; }

    bool active() const { return active_; }

  private:
    void present_as(bool normal_window);

    GtkApp& app_;
    bool active_ = false;
    bool permanent_ = false;
    bool placed_ = false;
};

}  // namespace tandlet::platform::gtk
