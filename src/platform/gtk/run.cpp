/*
 * Brings the desktop program up on GTK's main loop and ends the process when that loop does. What
 * needs no running loop comes first: names, display, resources, icons and managed state. The
 * windows and workers are started by an idle callback. Once the application object exists the way
 * out is _exit, so neither it nor static objects are destroyed.
 */
#include "platform/gtk/run.h"

#include <unistd.h>

#include <cstdio>

#include "app/identity.h"
#include "app/setup.h"
#include "common/diagnostics.h"
#include "platform/gtk/embedded_resources.h"
#include "platform/gtk/gtk_app.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kNoDisplay =
    "Tandlet needs a graphical desktop, and no display could be opened (neither DISPLAY nor "
    "WAYLAND_DISPLAY leads to one).\n"
    "To try it without a desktop, run it under a virtual X server: xvfb-run -a build/tandlet\n"
    "or drive the back end alone with build/tandlet-headless.\n";

void set_window_icons() {
    GList* icons = nullptr;
    for (const char* path : {"/app/tandlet/icons/32x32.png", "/app/tandlet/icons/128x128.png",
                             "/app/tandlet/icons/256x256.png"}) {
        // An icon that cannot be loaded is skipped; the others still form the list.
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path, nullptr))
            icons = g_list_append(icons, icon);
    }
    if (icons) gtk_window_set_default_icon_list(icons);
    // GTK takes its own references to the pixbufs, so ours go with the list.
    g_list_free_full(icons, g_object_unref);
}

[[noreturn]] void end_process(int code) {
    // Worker threads never stop: end here, without running static destructors under them.
    std::fflush(nullptr);
    ::_exit(code);
}

gboolean start_application(gpointer data) {
    auto* app = static_cast<GtkApp*>(data);
    // A failed start ends the process from inside the loop, so run never gets to read the
    // application's exit code.
    if (Status created = app::create_start_windows(*app); !created) {
        report_failure("fatal: failed to start Tandlet", created.error());
        end_process(1);
    }
    if (Status setup = app::run_setup_hook(*app, {.start_workers = true}); !setup) {
        report_failure("fatal: failed to start Tandlet", setup.error());
        end_process(1);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

int run() {
    g_set_prgname(identity::kAppId);
    g_set_application_name(identity::kName);
    // gtk_init_check returns false without a display, where gtk_init would end the process itself.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    register_embedded_resources();
    set_window_icons();
    // Lives as long as the process: worker threads keep using it until the very end.
    auto* app = new GtkApp();
    app::register_managed_state(*app);
    // The first thing the loop does, before it handles any other event.
    g_idle_add_full(G_PRIORITY_HIGH, start_application, app, nullptr);
    gtk_main();
    end_process(app->exit_code());
}

}  // namespace tandlet::platform::gtk
