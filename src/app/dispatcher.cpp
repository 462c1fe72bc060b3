/*
 * Answers a page's request by its name: one that holds a colon goes to the platform facilities,
 * any other is looked up in a table that the features fill with their own commands. An unknown
 * command and a thrown standard exception both come back to the caller as an error result.
 */
#include "app/dispatcher.h"

#include <exception>

#include <fmt/format.h>

#include "app/facilities.h"
#include "data/commands.h"
#include "system/appearance_commands.h"
#include "timer/commands.h"
#include "window/activity.h"
#include "window/notch.h"
#include "window/settings_commands.h"
#include "window/update.h"

namespace tandlet::app {

// Built on the first call and kept from then on; a local static is initialised once even when
// several threads arrive together.
const CommandTable& application_commands() {
    static const CommandTable table = [] {
        CommandTable t;
        timer::register_timer_commands(t);
        data::register_data_commands(t);
        system::register_appearance_commands(t);
        window::register_activity_commands(t);
        window::register_notch_commands(t);
        window::register_settings_commands(t);
        window::register_update_commands(t);
        return t;
    }();
    return table;
}

Result<Json> dispatch_command(platform::App& app, const std::string& window,
                              const std::string& command, const Json& args) {
    const CommandHandler* handler = application_commands().find(command);
    if (!handler) return fail(ErrorKind::NotFound, fmt::format("command {} not found", command));
    CommandContext ctx(app, window, command, args);
    return (*handler)(ctx);
}

Result<Json> handle_page_request(platform::App& app, const std::string& window,
                                 const std::string& command, const Json& args) {
    // Nothing thrown below may reach the event loop; a stray exception becomes an error text.
    try {
        // A colon anywhere in the name decides, so an application command must not contain one:
        // "timer_start" is dispatched, "app:version" is a facility.
        if (command.find(':') != std::string::npos)
            return invoke_facility(app, window, command, args);
        return dispatch_command(app, window, command, args);
    } catch (const std::exception& e) {
        return fail(fmt::format("command {} failed: {}", command, e.what()));
    }
}

}  // namespace tandlet::app
