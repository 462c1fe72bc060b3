/*
 * Takes the requests of the pages, runs each as a facility or an application command, and hands
 * the result to the page's reply callback. answer_page_request chooses the thread, and
 * handle_page_request does the work on whichever thread it is called. Both read the one command
 * table, which is complete before its first use and not changed afterwards.
 */
#include "app/page_requests.h"

#include <exception>

#include <fmt/format.h>

#include "activity/activity.h"
#include "app/facilities.h"
#include "appearance/appearance_commands.h"
#include "away/away_preferences.h"
#include "away/away_watch.h"
#include "command/dispatcher.h"
#include "desktop_pet/fullscreen_preference.h"
#include "display_mode/notch.h"
#include "history/commands.h"
#include "quiet_focus/preferences.h"
#include "settings/settings_commands.h"
#include "timer/timer_service.h"
#include "update_window/update.h"

namespace tandlet::app {

// A feature's commands can be reached by pages only once its register function is called here.
const command::CommandTable& application_commands() {
    static const command::CommandTable table = [] {
        command::CommandTable t;
        timer::register_timer_commands(t);
        history::register_data_commands(t);
        appearance::register_appearance_commands(t);
        activity::register_activity_commands(t);
        display_mode::register_notch_commands(t);
        settings::register_settings_commands(t);
        update_window::register_update_commands(t);
        desktop_pet::register_fullscreen_preference_commands(t);
        quiet_focus::register_quiet_focus_commands(t);
        away::register_away_preference_commands(t);
        away::register_away_notice_commands(t);
        return t;
    }();
    return table;
}

Result<Json> handle_page_request(platform::App& app, const std::string& window,
                                 const std::string& command, const Json& args) {
    // Nothing thrown below may reach the event loop; a stray exception becomes an error text.
    try {
        if (command.find(':') != std::string::npos)
            return invoke_facility(app, window, command, args);
        return command::dispatch_command(application_commands(), app, window, command, args);
    } catch (const std::exception& e) {
        return fail(fmt::format("command {} failed: {}", command, e.what()));
    }
}

// The background work keeps its own copies of the window, command and arguments, since the
// caller's references may be gone when it runs. The application is held by reference and must
// outlive the queued work.
void answer_page_request(platform::App& app, const std::string& window, const std::string& command,
                         const Json& args, platform::App::PageReply reply) {
    // Facilities are answered at once on the calling thread; the colon test comes first, so the
    // command table is not asked about them.
    if (command.find(':') != std::string::npos || !application_commands().runs_off_main(command)) {
        reply(handle_page_request(app, window, command, args));
        return;
    }
    // The background queue runs its work in order, so a page that reloads on an announcement
    // made after a write reads what that write stored.
    app.run_in_background([&app, window, command, args, reply = std::move(reply)] {
        if (app.ending()) return;  // no page is left to answer
        Result<Json> result = handle_page_request(app, window, command, args);
        // The reply is called on the main thread, even though the result was made on the
        // background queue.
        app.run_on_main([reply, result = std::move(result)] { reply(result); });
    });
}

}  // namespace tandlet::app
