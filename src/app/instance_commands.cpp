#include "app/instance_commands.h"

#include "app/dispatcher.h"
#include "window/tray.h"
#include "window/tray_popover.h"

namespace tandlet::app {

namespace {

// Commands from the command line come from no window.
constexpr const char* kNoWindow = "";

const char* timer_command_name(InstanceCommand command) {
    switch (command) {
        case InstanceCommand::Start:
            return "timer_start";
        case InstanceCommand::Pause:
            return "timer_pause";
        case InstanceCommand::Resume:
            return "timer_resume";
        case InstanceCommand::Skip:
            return "timer_skip";
        case InstanceCommand::Reset:
            return "timer_reset";
        case InstanceCommand::Status:
            return "timer_get_state";
        default:
            return nullptr;
    }
}

// The tray menu item that does the same.
const char* menu_item(InstanceCommand command) {
    switch (command) {
        case InstanceCommand::Settings:
            return "settings-open";
        case InstanceCommand::Activity:
            return "activity-open";
        case InstanceCommand::Quit:
            return "app-quit";
        default:
            return nullptr;
    }
}

}  // namespace

std::string snapshot_line(const Json& snapshot) {
    return snapshot.dump();
}

InstanceReply run_instance_command(platform::App& app, InstanceCommand command) {
    if (const char* name = timer_command_name(command)) {
        auto snapshot = handle_page_request(app, kNoWindow, name, Json::object());
        if (!snapshot) return {1, "", snapshot.error()};
        return {0, snapshot_line(*snapshot), ""};
    }
    window::handle_tray_menu_event(app, menu_item(command));
    return {};
}

void present_popover(platform::App& app, platform::LogicalPosition pointer) {
    using window::kTrayPopoverLabel;
    if (!app.has_window(kTrayPopoverLabel) && !window::create_popover(app)) return;
    if (auto visible = app.is_visible(kTrayPopoverLabel); visible && *visible) {
        (void)app.focus_window(kTrayPopoverLabel);
        return;
    }
    platform::TrayEvent click;
    click.position = pointer;
    click.rect = {pointer.x, pointer.y, 0, 0};
    window::show_popover_at_click(app, click, app.monotonic_ms());
}

Status use_popover_as_window(platform::App& app) {
    using window::kTrayPopoverLabel;
    if (!app.has_window(kTrayPopoverLabel))
        if (Status created = window::create_popover(app); !created) return created;
    app.set_focus_handler(kTrayPopoverLabel, {});
    window::register_hide_on_close(app, kTrayPopoverLabel);
    return {};
}

void use_popover_as_popover(platform::App& app) {
    using window::kTrayPopoverLabel;
    if (!app.has_window(kTrayPopoverLabel)) return;
    app.set_close_handler(kTrayPopoverLabel, {});
    window::register_hide_popover_on_focus_loss(app, kTrayPopoverLabel);
}

}  // namespace tandlet::app
