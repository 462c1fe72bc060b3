// The desktop pet's window on the virtual X server (no window manager, no compositor): its
// pixels against the reference canvas, clicks beside the pet, monitors that go away and
// fullscreen windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_pet/desktop_pet.h"
#include "desktop_pet/desktop_pet_canvas.h"
#include "desktop_pet/kept_layers.h"
#include "main_loop.h"
#include "pet/pet_sprite.h"
#include "platform/gtk/desktop_pet_panel.h"
#include "platform/gtk/gtk_monitors.h"

// Xlib names a type of its own Status, as a macro; ours is meant below.
#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>
#undef Status

namespace tandlet::desktop_test {
namespace {

using pet::PetBehavior;
using settings::PetSpecies;
using settings::PixelTheme;

constexpr uint32_t kBelow = 0xff00ff;  // the window under the pet: magenta

Display* x_display() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

bool spin(const std::function<bool()>& done) {
    return spin_until(done, std::chrono::seconds(10));
}

// Lets queued drawing and X requests happen.
void settle() {
    (void)spin_until([] { return false; }, std::chrono::milliseconds(150));
}

// A plain window filled with one colour, to be under the pet; counts its button presses.
struct WindowBelow {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    int presses = 0;

    WindowBelow(int x, int y, int width, int height) {
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_widget_set_app_paintable(window, TRUE);
        gtk_widget_set_size_request(window, width, height);
        gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                             cairo_set_source_rgb(cr, 1, 0, 1);
                             cairo_paint(cr);
                             return TRUE;
                         }),
                         nullptr);
        g_signal_connect(window, "button-press-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer data) {
                             ++static_cast<WindowBelow*>(data)->presses;
                             return TRUE;
                         }),
                         this);
        gtk_window_move(GTK_WINDOW(window), x, y);
        gtk_widget_show(window);
        spin([&] { return gtk_widget_get_mapped(window); });
    }
    ~WindowBelow() { gtk_widget_destroy(window); }
};

// The screen's pixels (0xRRGGBB) of a 120 x 120 square.
std::vector<uint32_t> screen_pixels(int x, int y) {
    Display* display = x_display();
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x, y, 120, 120, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image) return pixels;
    for (int row = 0; row < 120; ++row)
        for (int col = 0; col < 120; ++col)
            pixels.push_back(uint32_t(XGetPixel(image, col, row)) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

// What a person sees of the reference canvas over the magenta window, without a
// compositor: every visible pixel at full strength, the rest the window below.
std::vector<uint32_t> expected_pixels(const std::vector<uint8_t>& canvas) {
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < canvas.size(); i += 4)
        pixels.push_back(canvas[i + 3] == 0 ? kBelow
                                            : (uint32_t(canvas[i]) << 16) |
                                                  (uint32_t(canvas[i + 1]) << 8) | canvas[i + 2]);
    return pixels;
}

std::vector<int> shape_box(GtkWindow* window, int kind) {
    int count = 0, ordering = 0;
    XRectangle* rects =
        XShapeGetRectangles(x_display(), GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))),
                            kind, &count, &ordering);
    std::vector<int> box{0, 0, 0, 0};
    if (count > 0) {
        int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
        for (int i = 0; i < count; ++i) {
            left = std::min<int>(left, rects[i].x);
            top = std::min<int>(top, rects[i].y);
            right = std::max<int>(right, rects[i].x + rects[i].width);
            bottom = std::max<int>(bottom, rects[i].y + rects[i].height);
        }
        box = {left, top, right - left, bottom - top};
    }
    if (rects) XFree(rects);
    return box;
}

class DesktopPetWindow : public ::testing::Test {
  protected:
    platform::gtk::DesktopPetPanel panel;
    desktop_pet::KeptLayers layers;

    // Shows the frame as the pet's owner does: its kept layers.
    void show(PetSpecies species, PetBehavior behavior, uint64_t n,
              std::optional<std::string> countdown, PixelTheme theme, uint32_t opacity) {
        const desktop_pet::KeptLayer band =
            countdown ? layers.countdown(*countdown, theme) : desktop_pet::KeptLayer{};
        const desktop_pet::KeptLayer pet =
            layers.pet(species, behavior, n, band.image != nullptr, opacity);
        const platform::DesktopPetLayers frame{pet.key, pet.image, band.key, band.image};
        if (!panel.exists()) {
            ASSERT_TRUE(panel.create(merged_desktop_pet_image(frame)).ok());
        }
        panel.set_layers(frame);
    }
    static std::vector<uint8_t> reference(PetSpecies species, PetBehavior behavior, uint64_t n,
                                          std::optional<std::string> countdown, PixelTheme theme,
                                          uint32_t opacity) {
        return desktop_pet::desktop_pet_canvas(
            species, behavior, n,
            countdown ? std::optional<std::string_view>(*countdown) : std::nullopt, theme, opacity);
    }
};

TEST_F(DesktopPetWindow, ShowsExactlyTheReferenceCanvas) {
    ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));
    WindowBelow below(300, 200, 120, 120);
    struct Case {
        PetSpecies species;
        PetBehavior behavior;
        uint64_t n;
        std::optional<std::string> countdown;
        PixelTheme theme;
        uint32_t opacity;
    };
    const Case cases[] = {
        {PetSpecies::Tomato, PetBehavior::Idle, 1, std::nullopt, PixelTheme::Tomato, 100},
        {PetSpecies::Tomato, PetBehavior::Walk, 2, "25:00", PixelTheme::Tomato, 100},
        {PetSpecies::Fox, PetBehavior::Walk, 7, "4:59", PixelTheme::Neon, 100},
        {PetSpecies::Kitten, PetBehavior::Sleep, 3, std::nullopt, PixelTheme::Warm, 40},
        {PetSpecies::Rabbit, PetBehavior::Eat, 5, "0:01", PixelTheme::Pink, 100},
        {PetSpecies::Pupply, PetBehavior::Happy, 6, "12:34", PixelTheme::Native, 70},
        {PetSpecies::Pig, PetBehavior::Walk, 13, std::nullopt, PixelTheme::Tomato, 100},
        // Back to an earlier picture, now kept: shown from the kept pixmap.
        {PetSpecies::Tomato, PetBehavior::Walk, 2, "25:00", PixelTheme::Tomato, 100},
        {PetSpecies::Tomato, PetBehavior::Walk, 2, "24:59", PixelTheme::Tomato, 100},
    };
    int shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << shown++);
        show(c.species, c.behavior, c.n, c.countdown, c.theme, c.opacity);
        if (!gtk_widget_get_mapped(GTK_WIDGET(panel.window()))) {
            panel.set_top_left(300, 1024 - 200);
            panel.order_front();
        }
        const std::vector<uint32_t> expected =
            expected_pixels(reference(c.species, c.behavior, c.n, c.countdown, c.theme, c.opacity));
        std::vector<uint32_t> seen;
        EXPECT_TRUE(spin([&] {
            seen = screen_pixels(300, 200);
            return seen == expected;
        }));
        if (seen != expected) {
            size_t i = 0;
            while (i < seen.size() && seen[i] == expected[i]) ++i;
            ADD_FAILURE() << "first difference at x " << i % 120 << ", y " << i / 120;
        }
    }
    EXPECT_EQ(panel.kept_pictures(), 8u)
        << "one pixmap per pet picture, kept, and the picture the panel was made with";
}

// Only the pet's pixels take the pointer: a click one pixel beside it reaches the window
// below, a click on it reaches the pet.
TEST_F(DesktopPetWindow, ClicksBesideThePetReachTheWindowBelow) {
    WindowBelow below(500, 300, 120, 120);
    std::vector<platform::PetMouseEvent> events;
    show(PetSpecies::Tomato, PetBehavior::Idle, 1, std::nullopt, PixelTheme::Tomato, 100);
    panel.set_mouse_handler([&](const platform::PetMouseEvent& e) { events.push_back(e); });
    panel.set_top_left(500, 1024 - 300);
    panel.order_front();
    ASSERT_TRUE(spin([&] { return gtk_widget_get_mapped(GTK_WIDGET(panel.window())); }));
    settle();

    const std::vector<uint8_t> canvas =
        reference(PetSpecies::Tomato, PetBehavior::Idle, 1, std::nullopt, PixelTheme::Tomato, 100);
    // The pet's leftmost pixel on the middle row of its outline, and the pixel left of it.
    int row = -1, column = -1, top = -1, bottom = -1;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x)
            if (canvas[(size_t(y) * 120 + x) * 4 + 3] != 0) {
                if (top < 0) top = y;
                bottom = y;
            }
    row = (top + bottom) / 2;
    for (int x = 0; x < 120 && column < 0; ++x)
        if (canvas[(size_t(row) * 120 + x) * 4 + 3] != 0) column = x;
    ASSERT_GT(column, 0);

    // The input region is the visible pixels, whatever the screen can blend.
    EXPECT_EQ(shape_box(panel.window(), ShapeInput), shape_box(panel.window(), ShapeBounding));
    EXPECT_NE(shape_box(panel.window(), ShapeInput), (std::vector<int>{0, 0, 120, 120}));

    auto click = [](int x, int y) {
        const std::string command =
            "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
        ASSERT_TRUE(g_spawn_command_line_async(command.c_str(), nullptr));
    };
    click(500 + column - 1, 300 + row);
    EXPECT_TRUE(spin([&] { return below.presses == 1; }));
    EXPECT_TRUE(events.empty());
    click(500 + column, 300 + row);
    EXPECT_TRUE(spin([&] { return !events.empty(); }));
    EXPECT_EQ(below.presses, 1);
    panel.order_out();
}

// Without a window manager to keep it above, a window opened over the pet puts it under; the
// pet comes back on top by itself, with no frame shown meanwhile.
TEST_F(DesktopPetWindow, ComesBackAboveAWindowOpenedOverIt) {
    show(PetSpecies::Fox, PetBehavior::Idle, 1, "7:00", PixelTheme::Tomato, 100);
    panel.set_top_left(700, 1024 - 500);
    panel.order_front();
    ASSERT_TRUE(spin([&] { return gtk_widget_get_mapped(GTK_WIDGET(panel.window())); }));
    settle();

    WindowBelow over(700, 500, 120, 120);  // mapped last: on top of the stack
    const std::vector<uint32_t> expected = expected_pixels(
        reference(PetSpecies::Fox, PetBehavior::Idle, 1, "7:00", PixelTheme::Tomato, 100));
    EXPECT_TRUE(spin([&] { return screen_pixels(700, 500) == expected; }));
    panel.order_out();
}

// The owner hears of every change of the screen; what it then does (the placement rule over
// the monitors as they are) is tested without X.
TEST_F(DesktopPetWindow, ScreenChangesReachThePetsOwner) {
    int changes = 0;
    show(PetSpecies::Tomato, PetBehavior::Idle, 1, std::nullopt, PixelTheme::Tomato, 100);
    panel.set_screen_change_handler([&] { ++changes; });
    // A panel added or moved changes the root window's work area.
    const long area[] = {0, 0, 1280, 990};
    XChangeProperty(x_display(), DefaultRootWindow(x_display()),
                    XInternAtom(x_display(), "_NET_WORKAREA", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    EXPECT_TRUE(spin([&] { return changes > 0; }));
    XDeleteProperty(x_display(), DefaultRootWindow(x_display()),
                    XInternAtom(x_display(), "_NET_WORKAREA", False));
    XSync(x_display(), False);
    EXPECT_TRUE(spin([&] { return changes > 1; }));
    // Another property of the root is no change of the screen.
    const int before = changes;
    XChangeProperty(x_display(), DefaultRootWindow(x_display()),
                    XInternAtom(x_display(), "_TANDLET_TEST", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(area), 1);
    settle();
    EXPECT_EQ(changes, before);
}

// A window of another client, as a video player's.
class ForeignWindow {
  public:
    ForeignWindow() : display_(XOpenDisplay(nullptr)) {
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 1024, 0, 0, 0);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~ForeignWindow() {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    void set_fullscreen(bool on) {
        Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
        if (on) {
            Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
            XChangeProperty(display_, window_, state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&fullscreen), 1);
        } else {
            XDeleteProperty(display_, window_, state);
        }
        XSync(display_, False);
    }
    // What a window manager says when this window gets the focus (or, with None, loses it).
    void make_active(bool active) {
        Window id = active ? window_ : None;
        XChangeProperty(display_, DefaultRootWindow(display_),
                        XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
        XSync(display_, False);
    }

  private:
    Display* display_;
    Window window_;
};

TEST_F(DesktopPetWindow, HidesWhileTheActiveWindowIsFullscreen) {
    show(PetSpecies::Tomato, PetBehavior::Idle, 1, std::nullopt, PixelTheme::Tomato, 100);
    panel.set_top_left(900, 400);
    panel.order_front();
    GtkWidget* widget = GTK_WIDGET(panel.window());
    ASSERT_TRUE(spin([&] { return gtk_widget_get_mapped(widget); }));

    ForeignWindow video;
    video.set_fullscreen(true);
    settle();
    EXPECT_TRUE(gtk_widget_get_visible(widget)) << "fullscreen, but not the active window";
    video.make_active(true);
    EXPECT_TRUE(spin([&] { return !gtk_widget_get_visible(widget); }));
    // The pet's owner shows frames all the while: the panel stays hidden.
    show(PetSpecies::Tomato, PetBehavior::Idle, 2, std::nullopt, PixelTheme::Tomato, 100);
    panel.order_front();
    settle();
    EXPECT_FALSE(gtk_widget_get_visible(widget));
    video.set_fullscreen(false);
    EXPECT_TRUE(spin([&] { return gtk_widget_get_mapped(widget); })) << "back after fullscreen";

    // The preference turned off: the pet stays over a fullscreen window.
    panel.set_hides_for_fullscreen(false);
    video.set_fullscreen(true);
    settle();
    EXPECT_TRUE(gtk_widget_get_visible(widget));
    panel.set_hides_for_fullscreen(true);
    EXPECT_TRUE(spin([&] { return !gtk_widget_get_visible(widget); }));
    // Another window becomes active: the pet comes back.
    video.make_active(false);
    EXPECT_TRUE(spin([&] { return gtk_widget_get_mapped(widget); }));

    // Hidden by its owner, it stays hidden when the fullscreen window goes.
    video.make_active(true);
    EXPECT_TRUE(spin([&] { return !gtk_widget_get_visible(widget); }));
    panel.order_out();
    video.make_active(false);
    settle();
    EXPECT_FALSE(gtk_widget_get_visible(widget));
}

// Runs a command line to its end; false when it could not run or failed.
bool run(const std::string& command) {
    gint status = 0;
    return g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) &&
           g_spawn_check_wait_status(status, nullptr);
}

// The window's top-left corner on the screen.
std::pair<int, int> root_position(GtkWindow* window) {
    Display* display = x_display();
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))),
                          DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y};
}

// Xvfb has one output. Monitors defined with xrandr --setmonitor never reach GDK (it reads
// them only on a screen change, and skips those without an output), so the monitor that goes
// away here is the output's 1280 x 1024 mode, replaced by an 800 x 600 one: the pet's place is
// on no monitor any more. (Without a window manager GDK takes no _NET_WORKAREA, so the work
// area is the whole monitor; panels are the placement rule's tests.) The pet's owner moves it
// as the program does, by the placement rule over GDK's monitors.
TEST_F(DesktopPetWindow, APetWhoseMonitorWentIsMovedInsideTheWorkAreaLeft) {
    show(PetSpecies::Rabbit, PetBehavior::Idle, 1, std::nullopt, PixelTheme::Tomato, 100);
    panel.set_screen_change_handler([&] {
        const platform::Rect frame = panel.frame();
        const auto inside = desktop_pet::desktop_pet_inside_work_area(
            {frame.x, frame.y + frame.height}, platform::gtk::gdk_monitors());
        if (inside) panel.set_top_left(inside->x, inside->y);
    });
    panel.set_top_left(1100, 1024 - 800);  // root (1100, 800): the bottom-right corner
    panel.order_front();
    ASSERT_TRUE(spin([&] { return root_position(panel.window()) == std::make_pair(1100, 800); }));

    ASSERT_TRUE(run("xrandr --newmode tandlet_800x600 40 800 840 968 1056 600 601 605 628") &&
                run("xrandr --addmode screen tandlet_800x600") &&
                run("xrandr --output screen --mode tandlet_800x600"));

    // The nearest place wholly inside the 800 x 600 work area.
    EXPECT_TRUE(spin([&] { return root_position(panel.window()) == std::make_pair(680, 480); }))
        << root_position(panel.window()).first << "," << root_position(panel.window()).second;
    const std::vector<uint32_t> expected = expected_pixels(
        reference(PetSpecies::Rabbit, PetBehavior::Idle, 1, std::nullopt, PixelTheme::Tomato, 100));
    std::vector<uint32_t> seen;
    EXPECT_TRUE(spin([&] {
        seen = screen_pixels(680, 480);
        // Beside the pet is the root window's black, not the magenta of the other tests.
        for (size_t i = 0; i < seen.size(); ++i)
            if (expected[i] == kBelow && seen[i] == 0) seen[i] = kBelow;
        return seen == expected;
    })) << "the pet is drawn where it went";

    EXPECT_TRUE(run("xrandr --output screen --mode 1280x1024"));
    panel.order_out();
}

}  // namespace
}  // namespace tandlet::desktop_test
