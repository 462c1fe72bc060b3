/*
 * Keeps a pointer grab for a popup and turns presses outside its frame into a callback. One Watch
 * hangs on the window and is shared by the signal handlers: map and focus-in try to take the grab,
 * unmap gives it up, a broken grab clears the flag, and a press is judged only while the grab is
 * held.
 */
#include "platform/gtk/outside_click.h"

#include "platform/gtk/tray_menu.h"  // call_guarded

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kKey = "tandlet-outside-click";

// `held` is the only record of the grab, so each change to the grab has to be matched here.
struct Watch {
    std::function<bool()> wanted;
    std::function<void()> outside;
    bool held = false;
};

GdkSeat* seat_of(GtkWidget* window) {
    return gdk_display_get_default_seat(gtk_widget_get_display(window));
}

// Can be called at any time: it does nothing when the grab is already held, so a focus-in right
// after the map does not grab twice. `wanted` is asked anew on each attempt.
void hold(GtkWidget* window, Watch* watch) {
    GdkWindow* gdk_window = gtk_widget_get_window(window);
    if (watch->held || !gdk_window || !gtk_widget_get_mapped(window)) return;
    if (!watch->wanted || !watch->wanted()) return;
    // Another grab (a panel's menu that is just closing) may still hold the pointer; the
    // window tries again when it gets the focus.
    watch->held = gdk_seat_grab(seat_of(window), gdk_window, GDK_SEAT_CAPABILITY_ALL_POINTING, TRUE,
                                nullptr, nullptr, nullptr, nullptr) == GDK_GRAB_SUCCESS;
}

void let_go(GtkWidget* window, Watch* watch) {
    if (!watch->held) return;
    watch->held = false;
    gdk_seat_ungrab(seat_of(window));
}

gboolean on_map(GtkWidget* window, GdkEvent*, gpointer data) {
    hold(window, static_cast<Watch*>(data));
    return FALSE;
}

void on_unmap(GtkWidget* window, gpointer data) {
    let_go(window, static_cast<Watch*>(data));
}

// The grab is already gone here, so only the flag changes and nothing is ungrabbed.
gboolean on_grab_broken(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Watch*>(data)->held = false;
    return FALSE;
}

gboolean on_press(GtkWidget* window, GdkEvent* event, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (!watch->held) return FALSE;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gtk_widget_get_window(window), &frame);
    const double x = event->button.x_root, y = event->button.y_root;
    // Both sides are in root coordinates, and the far edges are exclusive: with frame.x 100 and
    // width 200, x = 100 is inside and x = 300 is outside.
    const bool inside =
        x >= frame.x && y >= frame.y && x < frame.x + frame.width && y < frame.y + frame.height;
    if (inside) return FALSE;
    // Released before the callback, so that whatever it opens can take the pointer itself.
    let_go(window, watch);
    if (watch->outside) call_guarded("an outside click handler failed", watch->outside);
    // Does nothing when the callback hid the window, since an unmapped window fails the check in
    // hold.
    hold(window, watch);
    return TRUE;
}

}  // namespace

// Call once per window: the key holds one Watch, which the connected handlers use until the window
// frees it.
void report_outside_clicks(GtkWidget* window, std::function<bool()> wanted,
                           std::function<void()> outside) {
    auto* watch = new Watch{std::move(wanted), std::move(outside)};
    g_object_set_data_full(G_OBJECT(window), kKey, watch,
                           [](gpointer data) { delete static_cast<Watch*>(data); });
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), watch);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_map), watch);
    // As the window is hidden, not when the server says so later.
    g_signal_connect(window, "unmap", G_CALLBACK(on_unmap), watch);
    g_signal_connect(window, "grab-broken-event", G_CALLBACK(on_grab_broken), watch);
    g_signal_connect(window, "button-press-event", G_CALLBACK(on_press), watch);
}

bool holds_pointer(GtkWidget* window) {
    auto* watch = static_cast<Watch*>(g_object_get_data(G_OBJECT(window), kKey));
    return watch && watch->held;
}

}  // namespace tandlet::platform::gtk
