/*
 * Creates the tray popover, shows it where the tray was clicked and hides it when it loses focus.
 * Showing records the click's place and time, which later decide whether another click keeps it
 * open and whether a focus loss came too soon to count. The focus handler uses the monotonic
 * clock, so the times passed in must come from that clock too.
 */
#include "window/tray_popover.h"

#include <algorithm>
#include <cmath>

#include "app/window_table.h"
#include "window/tray_placement.h"

namespace tandlet::window {

namespace {

int64_t elapsed_since(int64_t then_ms, int64_t now_ms) {
    return std::max<int64_t>(now_ms - then_ms, 0);
}

}  // namespace

bool accept_tray_click(TrayClickRecord& record, int64_t now_ms) {
    auto last = record.lock();
    if (!last) return true;
    // A refused click does not move the stored time, so a burst of clicks cannot prolong the wait.
    if (**last && elapsed_since(***last, now_ms) < kTrayClickDebounceMs) return false;
    **last = now_ms;
    return true;
}

bool keeps_popover_open(PopoverShowRecord& record, platform::LogicalPosition click,
                        int64_t now_ms) {
    auto last = record.lock();
    if (!last || !**last) return false;
    const PopoverShow& show = ***last;
    // Division drops the fraction, so 1999 ms counts as 1 second. Distance is checked per axis,
    // which makes the area a square around the click.
    return elapsed_since(show.at_ms, now_ms) / 1000 <= kKeepOpenWholeSeconds &&
           std::abs(click.x - show.x) <= kKeepOpenDistance &&
           std::abs(click.y - show.y) <= kKeepOpenDistance;
}

bool shown_within_focus_loss_grace(PopoverShowRecord& record, int64_t now_ms) {
    auto last = record.lock();
    if (!last || !**last) return false;
    return elapsed_since((***last).at_ms, now_ms) < kFocusLossGraceMs;
}

PopoverState& popover_state(platform::App& app) {
    return app.required_state<PopoverState>();
}

bool should_ignore_recent_popover_focus_loss(platform::App& app, int64_t now_ms) {
    return shown_within_focus_loss_grace(popover_state(app).last_popover_show, now_ms);
}

Status create_popover(platform::App& app) {
    auto spec = app::window_spec(kTrayPopoverLabel);
    if (!spec) return fail("the window table has no popover");
    if (Status created = app.create_window(*spec); !created) return created;
    register_hide_popover_on_focus_loss(app, kTrayPopoverLabel);
    return {};
}

void register_hide_popover_on_focus_loss(platform::App& app, const std::string& label) {
    app.set_focus_handler(label, [&app, label](bool focused) {
        if (focused || should_ignore_recent_popover_focus_loss(app, app.monotonic_ms())) return;
        (void)app.hide_window(label);
    });
}

void show_popover_at_click(platform::App& app, const platform::TrayEvent& click, int64_t now_ms) {
    platform::PhysicalPosition at =
        place_popover(app, kTrayPopoverLabel, click.position, click.rect);
    // Recorded before the window is shown, so a focus loss during showing already falls within the
    // grace period. The lock ends with this statement, as the focus handler takes it too.
    if (auto last = popover_state(app).last_popover_show.lock())
        **last = PopoverShow{click.position.x, click.position.y, now_ms};
    (void)app.set_position(kTrayPopoverLabel, at);
    (void)app.set_always_on_top(kTrayPopoverLabel, true);
    (void)app.show_window(kTrayPopoverLabel);
    (void)app.focus_window(kTrayPopoverLabel);
}

}  // namespace tandlet::window
