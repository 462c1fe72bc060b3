/*
 * Polls a condition between non-blocking turns of the default GLib main context, sleeping two
 * milliseconds only when no source was ready.
 */
#include "main_loop.h"

#include <glib.h>

namespace tandlet::desktop_test {

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    }
    return true;
}

}  // namespace tandlet::desktop_test
