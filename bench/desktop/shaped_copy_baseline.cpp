// The least any desktop pet must do, for comparison with ours: a 120 x 120 window shaped to
// its picture, which every frame interval gets the next of eight kept pixmaps (one copy on
// the X server) and that pixmap's outline (X Shape). Plain Xlib, one connection, woken only
// by its deadlines and the X server.
//   shaped-copy-baseline [INTERVAL_MS]     (80, the pet's interval at speed 100, by default)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int kSize = 120;
constexpr int kFrames = 8;

int64_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
    const int interval = argc > 1 ? std::atoi(argv[1]) : 80;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = False;
    const Window window =
        XCreateWindow(display, root, 900, 700, kSize, kSize, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect, &attributes);
    const GC gc = XCreateGC(display, window, 0, nullptr);

    // Eight frames of a blob that sways sideways, each with its outline as a 1-bit mask.
    std::array<Pixmap, kFrames> pictures{};
    std::array<Pixmap, kFrames> masks{};
    const int depth = DefaultDepth(display, screen);
    for (int f = 0; f < kFrames; ++f) {
        pictures[f] = XCreatePixmap(display, window, kSize, kSize, unsigned(depth));
        masks[f] = XCreatePixmap(display, window, kSize, kSize, 1);
        const GC mask_gc = XCreateGC(display, masks[f], 0, nullptr);
        XSetForeground(display, mask_gc, 0);
        XFillRectangle(display, masks[f], mask_gc, 0, 0, kSize, kSize);
        XSetForeground(display, mask_gc, 1);
        const int sway = (f < 4 ? f : kFrames - f) * 3 - 6;
        for (int r = 0; r < 18; ++r) {
            const int width = 4 * (10 + (r % 5));
            XFillRectangle(display, masks[f], mask_gc, 60 + sway - width / 2, 42 + 4 * r,
                           unsigned(width), 4);
            XSetForeground(display, gc, 0x00ff6347u + unsigned(r * 0x0800));
            XFillRectangle(display, pictures[f], gc, 60 + sway - width / 2, 42 + 4 * r,
                           unsigned(width), 4);
        }
        XFreeGC(display, mask_gc);
    }
    XSelectInput(display, window, ExposureMask);
    XMapRaised(display, window);
    XFlush(display);

    int frame = 0;
    int64_t deadline = now_ms() + interval;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        const int64_t wait = deadline - now_ms();
        if (wait > 0 && poll(&fd, 1, int(wait)) > 0) continue;
        if (now_ms() < deadline) continue;
        frame = (frame + 1) % kFrames;
        XShapeCombineMask(display, window, ShapeBounding, 0, 0, masks[frame], ShapeSet);
        XCopyArea(display, pictures[frame], window, gc, 0, 0, kSize, kSize, 0, 0);
        XFlush(display);
        deadline += interval;
    }
}
