#include "app/desktop/run.h"

#include <clocale>
#include <cstdio>
#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "app/desktop/command_line.h"
#include "app/desktop/history_export_command.h"
#include "app/desktop/primary_instance.h"
#include "app/desktop/timer_bus.h"
#include "common/diagnostics.h"
#include "common/identity.h"
#include "platform/gtk/bus_names.h"
#include "platform/gtk/display_route.h"
#include "platform/gtk/page_jit.h"
#include "platform/gtk/vanished_windows.h"
#include "platform/gtk/window_gl.h"

namespace tandlet::app::desktop {

using namespace platform::gtk;

namespace {

constexpr const char* kNoDisplay =
    "Tandlet needs a graphical desktop, and no display could be opened (neither DISPLAY nor "
    "WAYLAND_DISPLAY leads to one).\n"
    "To try it without a desktop, run it under a virtual X server: xvfb-run -a build/tandlet\n"
    "or drive the back end alone with build/tandlet-headless.\n";
constexpr const char* kNotRunning = "Tandlet is not running.\n";

// Whether a Tandlet already owns the application's name on the session bus.
bool instance_running() {
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return name_has_owner(bus, identity::kAppId);
}

// The GtkApplication: this launch becomes the running instance, or hands its command line to
// the one already running and ends with that instance's answer.
int run_application(int argc, char** argv) {
    const GtkAppOptions options{.own_jit_switch = pages_without_jit()};
    std::optional<WindowGlOff> gl_off(std::in_place);
    const DisplayRoute route = display_route_from_environment();
    apply_display_route(route);
    g_set_prgname(identity::kAppId);
    g_set_application_name(identity::kName);
    // A launch that hands over needs no display; one that will run the program does.
    if (!instance_running()) {
        if (!gtk_init_check(nullptr, nullptr)) {
            std::fputs(kNoDisplay, stderr);
            return 1;
        }
        if (auto notice = display_route_notice(route)) report_failure("tandlet", *notice);
        // A tray killed outright must not take the program with it.
        survive_vanished_windows(gdk_display_get_default());
    }
    gl_off.reset();
    g_autoptr(GtkApplication) application =
        gtk_application_new(identity::kAppId, G_APPLICATION_HANDLES_COMMAND_LINE);
    int status = 0;
    {
        PrimaryInstance primary(route, options);
        primary.attach(application);
        status = g_application_run(G_APPLICATION(application), argc, argv);
        if (GtkApp* app = primary.app()) {
            // Replies to the last handed-over command lines (a --quit among them) go out first.
            if (GDBusConnection* bus = primary.bus())
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            status = app->exit_code();
        }
        // The instance ends here, normally: its threads are stopped and joined.
    }
    return status;
}

}  // namespace

int run(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    auto request = parse_command_line(std::vector<std::string>(argv, argv + argc));
    if (!request) {
        std::fputs(fmt::format("tandlet: {}\n{}\n", request.error(), usage_line(program_language()))
                       .c_str(),
                   stderr);
        return 2;
    }
    switch (request->action) {
        case CliAction::Help:
            std::fputs(help_text(program_language()).c_str(), stdout);
            return 0;
        case CliAction::Version:
            std::fputs(fmt::format("{} {}\n", identity::kName, identity::kVersion).c_str(), stdout);
            return 0;
        case CliAction::ExportHistory:
            return export_history(*request, std::cout, std::cerr);
        case CliAction::Status:
            return print_timer_status();
        case CliAction::Watch:
            return watch_timer_status();
        case CliAction::Quit:
            // Quitting never starts the program first.
            if (!instance_running()) {
                std::fputs(kNotRunning, stderr);
                return 1;
            }
            break;
        default:
            break;
    }
    return run_application(argc, argv);
}

}  // namespace tandlet::app::desktop
