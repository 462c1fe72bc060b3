#include "app/desktop/primary_instance.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "app/desktop/command_line.h"
#include "app/instance_commands.h"
#include "app/setup.h"
#include "common/diagnostics.h"
#include "platform/gtk/embedded_resources.h"
#include "platform/gtk/gtk_monitors.h"
#include "platform/gtk/tray_host.h"

namespace tandlet::app::desktop {

using namespace platform::gtk;

namespace {

constexpr const char* kNoTrayHost =
    "no tray host on this desktop: the timer opens as a window. A tray host shows Tandlet's "
    "icon instead (on GNOME, the AppIndicator extension)";

void set_window_icons() {
    g_autolist(GdkPixbuf) icons = nullptr;
    for (const char* path : {"/app/tandlet/icons/32x32.png", "/app/tandlet/icons/128x128.png",
                             "/app/tandlet/icons/256x256.png"}) {
        if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path, nullptr))
            icons = g_list_append(icons, icon);
    }
    if (icons) gtk_window_set_default_icon_list(icons);
}

std::optional<app::InstanceCommand> instance_command(CliAction action) {
    using app::InstanceCommand;
    constexpr std::pair<CliAction, app::InstanceCommand> kCommands[] = {
        {CliAction::Start, app::InstanceCommand::Start},
        {CliAction::Pause, app::InstanceCommand::Pause},
        {CliAction::Resume, app::InstanceCommand::Resume},
        {CliAction::Skip, app::InstanceCommand::Skip},
        {CliAction::Reset, app::InstanceCommand::Reset},
        {CliAction::Status, app::InstanceCommand::Status},
        {CliAction::Settings, app::InstanceCommand::Settings},
        {CliAction::Activity, app::InstanceCommand::Activity},
        {CliAction::Quit, app::InstanceCommand::Quit},
    };
    for (const auto& [cli, command] : kCommands)
        if (cli == action) return command;
    return std::nullopt;
}

void print_to(GApplicationCommandLine* command_line, const std::string& line) {
    g_application_command_line_print(command_line, "%s\n", line.c_str());
}

void print_error_to(GApplicationCommandLine* command_line, const std::string& line) {
    g_application_command_line_printerr(command_line, "%s\n", line.c_str());
}

}  // namespace

PrimaryInstance::~PrimaryInstance() {
    // What uses the application goes before it; the application joins its own threads.
    timer_bus_.reset();
    fallback_.reset();
    app_.reset();
}

void PrimaryInstance::attach(GtkApplication* application) {
    g_signal_connect(application, "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), this);
}

void PrimaryInstance::on_startup(GApplication* application, gpointer data) {
    static_cast<PrimaryInstance*>(data)->start(application);
}

int PrimaryInstance::on_command_line(GApplication*, GApplicationCommandLine* command_line,
                                     gpointer data) {
    return static_cast<PrimaryInstance*>(data)->carry_out(command_line);
}

void PrimaryInstance::start(GApplication* application) {
    // A tray program has no window of its own to keep it running.
    g_application_hold(application);
    register_embedded_resources();
    set_window_icons();
    app_ = std::make_unique<GtkApp>(options_);
    app::register_managed_state(*app_);
    // Before any command line is carried out and before the loop handles any other event.
    Status started = app::create_start_windows(*app_);
    if (started)
        started = app::run_setup_hook(*app_, {.start_workers = true, .ready_popover = true});
    if (!started) {
        report_failure("fatal: failed to start Tandlet", started.error());
        failed_ = true;
        app_->exit(1);
        return;
    }
    if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {
        bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
        timer_bus_ = std::make_unique<TimerBusService>(*app_, bus_.get());
    }
    start_presentation(bus_.get());
}

void PrimaryInstance::start_presentation(GDBusConnection* bus) {
    fallback_ = std::make_unique<FallbackWindow>(*app_);
    // Without X11 nothing can be placed: the popover is a normal window for good.
    if (!display_places_windows()) {
        fallback_->set_permanent();
        fallback_->adopt();
    }
    app_->tray().set_visibility_handler([this](bool visible) {
        if (visible) fallback_->leave();
    });
    // A panel that will not keep the icon is as good as none.
    app_->tray().set_refused_handler([this] {
        report_failure("tandlet", kNoTrayHost);
        fallback_->open();
    });
    if (!tray_host_present(bus)) {
        report_failure("tandlet", kNoTrayHost);
        fallback_->open();
    }
}

void PrimaryInstance::present() {
    if (fallback_->active() || !app_->tray().icon_visible()) {
        fallback_->open();
        return;
    }
    platform::PhysicalPosition pointer = gdk_pointer_position();
    app::present_popover(*app_, {double(pointer.x), double(pointer.y)});
}

int PrimaryInstance::carry_out(GApplicationCommandLine* command_line) {
    gint argc = 0;
    g_auto(GStrv) argv = g_application_command_line_get_arguments(command_line, &argc);
    std::vector<std::string> args(argv, argv + argc);
    // The start failed: the loop ends at once, and nothing here may touch the application.
    if (failed_) return 1;
    auto request = parse_command_line(args);
    if (!request) {
        print_error_to(command_line, "tandlet: " + request.error());
        print_error_to(command_line, usage_line(program_language()));
        return 2;
    }
    if (request->action == CliAction::Launch) {
        // The first launch has just started; a later one asks to see the timer.
        if (g_application_command_line_get_is_remote(command_line)) present();
        return 0;
    }
    auto command = instance_command(request->action);
    if (!command) {
        // Answered by the launching process itself; never handed over by this program.
        print_error_to(command_line, "tandlet: the running Tandlet does not answer this request");
        return 2;
    }
    app::InstanceReply reply = app::run_instance_command(*app_, *command);
    if (!reply.out.empty()) print_to(command_line, reply.out);
    if (!reply.err.empty()) print_error_to(command_line, reply.err);
    return reply.exit_status;
}

}  // namespace tandlet::app::desktop
