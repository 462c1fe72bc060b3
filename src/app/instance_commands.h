#pragma once
// What the running instance does for a command line handed to it by a later launch: the
// timer commands and the status as one JSON line, opening windows, quitting, and the two
// ways the popover's page is presented (under the tray icon, or as a normal window where no
// tray icon shows).
#include <functional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "platform/platform.h"

namespace tandlet::app {

enum class InstanceCommand { Start, Pause, Resume, Skip, Reset, Status, Settings, Activity, Quit };

// What a command printed and how it ended: 0 when it was carried out, 1 when it failed.
struct InstanceReply {
    int exit_status = 0;
    std::string out;  // one line without its line feed, or empty
    std::string err;
};

// Main thread. The timer commands and the status answer the snapshot; a failed timer command
// answers the back end's error text unchanged.
InstanceReply run_instance_command(platform::App& app, InstanceCommand command);

// A TimerSnapshot as the single line that --status and --watch print.
std::string snapshot_line(const Json& snapshot);

// Hands `send` the line that --watch prints for a timer event: the state at that moment. A
// tick carries it; a phase change is announced after the period's row is stored, which may be
// seconds later, when the timer may have moved on, so its line is the timer's state as it is
// then. Sent under the timer's lock, so the lines keep the order of the changes. Any thread.
void relay_timer_event(platform::App& app, const std::string& name, const Json& payload,
                       const std::function<void(const std::string& line)>& send);

// A plain launch while the tray icon shows: the popover opens as a click at `pointer`
// (physical pixels) would open it; an open one keeps its place. Main thread.
void present_popover(platform::App& app, platform::LogicalPosition pointer);

// Where no tray icon shows, the popover's page is a normal window: closing it hides it, and
// it stays open when it loses focus. Creates the popover when missing. Main thread.
Status use_popover_as_window(platform::App& app);
// Back under a tray icon: it hides when it loses focus, and has no close handler of its own.
void use_popover_as_popover(platform::App& app);

}  // namespace tandlet::app
