/*
 * Turns commands from a later launch into work the application already does: timer commands take
 * the same path as a page's request, the others act as a click in the tray menu. It also makes the
 * lines for watchers of the timer and switches the popover between hiding on focus loss and
 * behaving as a normal window.
 */
#include "app/instance_commands.h"

#include "app/page_requests.h"
#include "timer/timer_service.h"
#include "tray/tray.h"
#include "tray/tray_popover.h"

namespace tandlet::app {

namespace {

// Commands from the command line come from no window.
constexpr const char* kNoWindow = "";

// Exactly one of the two names is set in a route; run_instance_command tests the timer command
// first and takes the menu item otherwise.
struct Route {
    InstanceCommand command;
    const char* timer_command;  // the application command, or
    const char* menu_item;      // the tray menu item that does the same
};

constexpr Route kRoutes[] = {
    {InstanceCommand::Start, "timer_start", nullptr},
    {InstanceCommand::Pause, "timer_pause", nullptr},
    {InstanceCommand::Resume, "timer_resume", nullptr},
    {InstanceCommand::Skip, "timer_skip", nullptr},
    {InstanceCommand::Reset, "timer_reset", nullptr},
    {InstanceCommand::Status, "timer_get_state", nullptr},
    {InstanceCommand::Settings, nullptr, "settings-open"},
    {InstanceCommand::Activity, nullptr, "activity-open"},
    {InstanceCommand::Quit, nullptr, "app-quit"},
};

const Route& route_of(InstanceCommand command) {
    for (const Route& route : kRoutes)
        if (route.command == command) return route;
    return kRoutes[0];  // unreachable: every command has its route
}

}  // namespace

std::string snapshot_line(const Json& snapshot) {
    return snapshot.dump();
}

void relay_timer_event(platform::App& app, const std::string& name, const Json& payload,
                       const std::function<void(const std::string& line)>& send) {
    if (name == "timer:tick") {
        send(snapshot_line(payload));
        return;
    }
    if (name != "timer:phase-changed") return;
    timer::TimerState* state = app.state<timer::TimerState>();
    if (!state) return;
    // The guard lives until the function returns, so the snapshot and the call to send both happen
    // under it. The event's own payload is not used here.
    auto engine = state->engine.lock();
    if (!engine) return;
    send(snapshot_line(timer::to_json((*engine)->snapshot())));
}

InstanceReply run_instance_command(platform::App& app, InstanceCommand command) {
    const Route& route = route_of(command);
    if (route.timer_command) {
        auto snapshot = handle_page_request(app, kNoWindow, route.timer_command, Json::object());
        if (!snapshot) return {1, "", snapshot.error()};
        return {0, snapshot_line(*snapshot), ""};
    }
    // The menu handler's outcome is not looked at, so these commands reply with status 0 and no
    // text.
    tray::handle_tray_menu_event(app, route.menu_item);
    return {};
}

void present_popover(platform::App& app, platform::LogicalPosition pointer) {
    tray::open_popover_at(app, pointer);
}

Status use_popover_as_window(platform::App& app) {
    if (!app.has_window(kPopoverLabel))
        if (Status created = tray::create_popover(app); !created) return created;
    // An empty handler replaces the one that hides the popover on focus loss.
    app.set_focus_handler(kPopoverLabel, {});
    tray::register_hide_on_close(app, kPopoverLabel);
    return {};
}

void use_popover_as_popover(platform::App& app) {
    if (!app.has_window(kPopoverLabel)) return;
    // Undoes use_popover_as_window: the close handler goes, and hiding on focus loss comes back.
    app.set_close_handler(kPopoverLabel, {});
    tray::register_hide_popover_on_focus_loss(app, kPopoverLabel);
}

}  // namespace tandlet::app
