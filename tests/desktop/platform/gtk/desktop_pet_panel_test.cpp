// The desktop pet's panel on the virtual X server (see run-desktop-test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bus_peer.h"
#include "platform/gtk/desktop_pet_panel.h"
#include "system_parts.h"

// Xlib names a type of its own Status, as a macro; ours is meant below.
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status

namespace tandlet::desktop_test {
namespace {

TEST(DesktopPet, FloatsWherePlacedAndReportsADragInScreenPoints) {
    platform::gtk::DesktopPetPanel panel;
    std::vector<platform::PetMouseEvent> events;
    auto image = solid_image(120, 255, 99, 71, 200);
    ASSERT_TRUE(panel.create(image).ok());
    // The portable drag rule in short: the panel follows the pointer's screen movement.
    double origin_x = 0, top_y = 0, press_x = 0, press_y = 0;
    panel.set_mouse_handler([&](const platform::PetMouseEvent& e) {
        events.push_back(e);
        if (e.type == platform::PetMouseType::Down) {
            origin_x = panel.frame().x;
            top_y = panel.frame().y + panel.frame().height;
            press_x = e.screen_x;
            press_y = e.screen_y;
        } else if (e.type == platform::PetMouseType::Dragged) {
            panel.set_top_left(origin_x + e.screen_x - press_x, top_y + e.screen_y - press_y);
        }
    });
    // Screen points: y up from the bottom of the 1280 x 1024 screen.
    panel.set_top_left(200, 900);
    panel.order_front();
    GtkWindow* window = panel.window();
    ASSERT_TRUE(spin_for([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));

    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_FALSE(gtk_window_get_accept_focus(window));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
    EXPECT_TRUE(gtk_window_get_skip_pager_hint(window));
    EXPECT_EQ(gdk_visual_get_depth(gtk_widget_get_visual(GTK_WIDGET(window))), 32);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    int x = 0, y = 0;
    ASSERT_TRUE(spin_for([&] {
        gdk_window_get_origin(gdk, &x, &y);
        return x == 200 && y == 124;
    })) << x
        << "," << y;
    EXPECT_EQ(gdk_window_get_width(gdk), 120);

    // Press in the middle, drag 40 right and 30 down, release.
    std::string command =
        "xdotool mousemove 260 184 mousedown 1 sleep 0.1 mousemove 280 199 sleep 0.1 "
        "mousemove 300 214 sleep 0.1 mouseup 1";
    ASSERT_TRUE(g_spawn_command_line_async(command.c_str(), nullptr));
    ASSERT_TRUE(spin_for(
        [&] { return !events.empty() && events.back().type == platform::PetMouseType::Up; }));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().type, platform::PetMouseType::Down);
    EXPECT_DOUBLE_EQ(events.front().screen_x, 260);
    EXPECT_DOUBLE_EQ(events.front().screen_y, 1024 - 184);
    EXPECT_DOUBLE_EQ(events.front().window_x, 60);
    EXPECT_DOUBLE_EQ(events.front().window_y, 60);
    EXPECT_DOUBLE_EQ(events.back().screen_x, 300);
    EXPECT_DOUBLE_EQ(events.back().screen_y, 1024 - 214);

    EXPECT_DOUBLE_EQ(panel.frame().x, 240);
    EXPECT_DOUBLE_EQ(panel.frame().y + panel.frame().height, 870);
    ASSERT_TRUE(spin_for([&] {
        gdk_window_get_origin(gdk, &x, &y);
        return x == 240 && y == 154;
    })) << x
        << "," << y;

    panel.order_out();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));
}

// Xvfb has no compositor, as a desktop without one: the panel is cut to the pet's pixels.
TEST(DesktopPet, WithoutACompositorTheWindowIsShapedToTheVisiblePixels) {
    ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));
    platform::gtk::DesktopPetPanel panel;
    // A 40 x 20 block of opaque pixels in the middle; the rest transparent.
    platform::RgbaImage image{120, 120, std::vector<uint8_t>(120 * 120 * 4, 0)};
    for (uint32_t y = 50; y < 70; ++y)
        for (uint32_t x = 40; x < 80; ++x) image.rgba[(y * 120 + x) * 4 + 3] = 128;
    ASSERT_TRUE(panel.create(image).ok());
    panel.set_top_left(300, 700);
    panel.order_front();
    GtkWidget* widget = GTK_WIDGET(panel.window());
    ASSERT_TRUE(spin_for([&] { return gtk_widget_get_mapped(widget); }));
    auto bounding = [&] {
        Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
        int count = 0, ordering = 0;
        XRectangle* rects =
            XShapeGetRectangles(display, GDK_WINDOW_XID(gtk_widget_get_window(widget)),
                                ShapeBounding, &count, &ordering);
        XRectangle box{0, 0, 0, 0};
        if (count > 0) {
            short right = 0, bottom = 0;
            box = rects[0];
            for (int i = 0; i < count; ++i) {
                box.x = std::min(box.x, rects[i].x);
                box.y = std::min(box.y, rects[i].y);
                right = std::max<short>(right, short(rects[i].x + rects[i].width));
                bottom = std::max<short>(bottom, short(rects[i].y + rects[i].height));
            }
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        if (rects) XFree(rects);
        return std::vector<int>{box.x, box.y, box.width, box.height};
    };
    ASSERT_TRUE(spin_for([&] {
        return bounding() == std::vector<int>{40, 50, 40, 20};
    })) << bounding()[0]
        << "," << bounding()[1] << " " << bounding()[2] << "x" << bounding()[3];

    // The next frame has another outline: the shape follows it.
    for (uint32_t x = 40; x < 80; ++x) image.rgba[(60 * 120 + x) * 4 + 3] = 0;
    image.rgba[(10 * 120 + 10) * 4 + 3] = 255;
    panel.set_image(image);
    ASSERT_TRUE(spin_for([&] { return bounding() == std::vector<int>{10, 10, 70, 60}; }));
    panel.order_out();
}

}  // namespace
}  // namespace tandlet::desktop_test
