#include "platform/gtk/vanished_windows.h"

#include <gdk/gdkx.h>

#include <mutex>

namespace tandlet::platform::gtk {

namespace {

// RENDER's own error for a picture id that names nothing (its first error), and its
// FreePicture request: cairo frees the picture of a window that has already vanished.
constexpr int kRenderBadPicture = 1;
constexpr int kRenderFreePicture = 7;

// Xlib calls the handler with no user data, so what it needs lives here, written once before
// the handler is installed and only read after.
struct FilterState {
    XErrorHandler gdk_handler = nullptr;
    GdkDisplay* display = nullptr;
    int render_opcode = 0;
    int render_error_base = 0;
};

FilterState& filter_state() {
    static FilterState state;
    return state;
}

int filter_x_error(Display* xdisplay, XErrorEvent* event) {
    const FilterState& state = filter_state();
    GdkWindow* window = gdk_x11_window_lookup_for_display(state.display, event->resourceid);
    const XErrorFacts facts{
        .error_code = event->error_code,
        .request_code = event->request_code,
        .minor_code = event->minor_code,
        .resource_is_live_window = window && !gdk_window_is_destroyed(window),
        .render_opcode = state.render_opcode,
        .render_error_base = state.render_error_base,
    };
    if (is_vanished_resource_error(facts)) return 0;
    return state.gdk_handler ? state.gdk_handler(xdisplay, event) : 0;
}

}  // namespace

bool is_vanished_resource_error(const XErrorFacts& error) {
    // A window that is gone, whoever made it: the tray's own, or ours that it took along.
    // A live window of ours named in such an error is a real fault, and GDK's to report.
    if ((error.error_code == BadWindow || error.error_code == BadDrawable) &&
        !error.resource_is_live_window)
        return true;
    return error.render_opcode != 0 && error.request_code == error.render_opcode &&
           error.minor_code == kRenderFreePicture &&
           error.error_code == error.render_error_base + kRenderBadPicture;
}

void survive_vanished_windows(GdkDisplay* display) {
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    static std::once_flag installed;
    std::call_once(installed, [display] {
        FilterState& state = filter_state();
        state.display = display;
        Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
        int first_event = 0;
        if (!XQueryExtension(xdisplay, "RENDER", &state.render_opcode, &first_event,
                             &state.render_error_base))
            state.render_opcode = 0;
        // GDK installed its handler when it opened the display; it handles the rest.
        state.gdk_handler = XSetErrorHandler(filter_x_error);
    });
}

}  // namespace tandlet::platform::gtk
