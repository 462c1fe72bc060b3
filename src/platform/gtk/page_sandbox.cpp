/*
 * Tries a throwaway sandbox with bwrap before WebKit is told to use one, since the outcome decides
 * whether the context's sandbox is turned on. Both helpers are looked up on the PATH, then bwrap
 * is run once, and the first failure becomes the reported reason.
 */
#include "platform/gtk/page_sandbox.h"

#include <glib.h>

#include <string_view>

#include "common/diagnostics.h"

namespace tandlet::platform::gtk {

namespace {

// The namespaces WebKit's launcher asks for, around a program that does nothing.
Status bwrap_runs(const char* bwrap) {
    const char* argv[] = {bwrap,  "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/",
                          "true", nullptr};
    g_autofree char* errors = nullptr;
    int wait_status = 0;
    g_autoptr(GError) error = nullptr;
    // Blocks until the child ends. Success here says only that it was started; a bwrap that ran
    // and failed shows in the wait status below.
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                      nullptr, nullptr, nullptr, &errors, &wait_status, &error))
        return fail(ErrorKind::Unavailable,
                    std::string("bwrap could not be run: ") + error->message);
    if (!g_spawn_check_wait_status(wait_status, &error)) {
        // g_strstrip trims in place and returns the same buffer, which errors still owns. With
        // nothing on standard error, GLib's own message is used.
        std::string why = errors ? g_strstrip(errors) : "";
        return fail(ErrorKind::Unavailable, "bwrap cannot make a sandbox here (" +
                                                (why.empty() ? error->message : why) + ")");
    }
    return {};
}

}  // namespace

Status page_sandbox_can_start() {
    for (std::string_view helper : {"bwrap", "xdg-dbus-proxy"}) {
        g_autofree char* found = g_find_program_in_path(std::string(helper).c_str());
        if (!found) return fail(ErrorKind::Unavailable, std::string(helper) + " is not installed");
    }
    g_autofree char* bwrap = g_find_program_in_path("bwrap");
    return bwrap_runs(bwrap);
}

bool enable_page_sandbox(WebKitWebContext* context) {
    if (Status possible = page_sandbox_can_start(); !possible) {
        report_failure("pages run without WebKit's sandbox", possible.error());
        return false;
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return true;
}

}  // namespace tandlet::platform::gtk
