#pragma once
// A panel that dies takes the windows it embedded with it: the tray icon's window, and the
// pictures cairo made for it, vanish between one request of ours and the next. GDK takes any X
// error it did not expect for a fault of the program's and ends it, so a killed XEmbed tray
// would end Tandlet and lose the running period. The errors that only say a window, drawable
// or picture is gone are expected here and ignored; every other error goes on to GDK.
#include <gdk/gdk.h>

namespace tandlet::platform::gtk {

// Installs the filter in front of GDK's own X error handler, once per process (Xlib has one
// handler for the whole process). Does nothing on a display that is not X11.
void survive_vanished_windows(GdkDisplay* display);

// The decision, apart from Xlib: an error about a resource that no longer exists.
struct XErrorFacts {
    int error_code;
    int request_code;
    int minor_code;
    bool resource_is_live_window;  // a window of ours that GDK still holds as alive
    int render_opcode;             // the RENDER extension's major opcode, 0 without it
    int render_error_base;
};
bool is_vanished_resource_error(const XErrorFacts& error);

}  // namespace tandlet::platform::gtk
