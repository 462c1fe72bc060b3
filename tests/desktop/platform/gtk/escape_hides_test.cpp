// The desktop backend's own share of the keyboard: Escape hides the popover (and no other
// window).
#include <gtest/gtest.h>

#include "common/json.h"
#include "desktop_app.h"
#include "tray/tray_popover.h"

namespace tandlet::desktop_test {
namespace {

// A key press as the window would get it from the keyboard.
void press(GtkWindow* window, guint keyval) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_widget_event(GTK_WIDGET(window), event);
    gdk_event_free(event);
}

bool visible(const std::string& label) {
    auto shown = desktop_app().is_visible(label);
    return shown.ok() && *shown;
}

TEST(PopoverKeys, EscapeHidesThePopoverButNoOtherWindow) {
    auto& app = desktop_app();
    ASSERT_TRUE(wait_for_start_pages(app));
    if (!app.has_window("popover")) {
        ASSERT_TRUE(tray::create_popover(app).ok());
    }

    ASSERT_TRUE(app.show_window("popover").ok());
    press(app.gtk_window("popover"), GDK_KEY_Return);
    EXPECT_TRUE(visible("popover")) << "only Escape closes it";
    press(app.gtk_window("popover"), GDK_KEY_Escape);
    EXPECT_FALSE(visible("popover"));

    // The settings page keeps Escape for itself (its language list closes on it).
    ASSERT_TRUE(app.show_window("settings").ok());
    press(app.gtk_window("settings"), GDK_KEY_Escape);
    EXPECT_TRUE(visible("settings"));
    ASSERT_TRUE(app.hide_window("settings").ok());
}

}  // namespace
}  // namespace tandlet::desktop_test
