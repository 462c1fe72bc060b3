#pragma once
// A popup learns of a click outside it the way GTK's own popups do: while it shows it holds
// the pointer, with owner events on (clicks in this program's own windows go where they
// always go), and a button press anywhere else is reported. Panels and desktops that keep
// the focus on the popup (a click on GNOME's wallpaper) then close it too. Main thread.
#include <gtk/gtk.h>

#include <functional>

namespace tandlet::platform::gtk {

// For as long as `window` lives: while it is mapped and `wanted` says so, the pointer is
// held; a press outside the window's frame lets it go and calls `outside`, and the pointer is
// held again when the window still shows after that.
void report_outside_clicks(GtkWidget* window, std::function<bool()> wanted,
                           std::function<void()> outside);

// Whether `window` holds the pointer now (for the desktop tests).
bool holds_pointer(GtkWidget* window);

}  // namespace tandlet::platform::gtk
