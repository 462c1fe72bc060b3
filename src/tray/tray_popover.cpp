/*
 * Decides whether a tray click counts and whether it leaves the popover open, and shows, focuses
 * or hides the popover window. show_popover_at_click stamps the shared PopoverState with the click
 * and its time; keeps_popover_open and the focus-loss handler read that stamp to tell a fresh show
 * from an old one. The times must come from one monotonic clock, since ages are found by
 * subtraction.
 */
#include "tray/tray_popover.h"

#include <algorithm>
#include <cmath>

#include "tray/tray_placement.h"

namespace tandlet::tray {

namespace {

// A time earlier than the recorded one counts as zero elapsed, so it reads as just now instead of
// as a negative age.
int64_t elapsed_since(int64_t then_ms, int64_t now_ms) {
    return std::max<int64_t>(now_ms - then_ms, 0);
}

}  // namespace

bool accept_tray_click(TrayClickRecord& record, int64_t now_ms) {
    auto last = record.lock();
    if (!last) return true;
    // A rejected click leaves the record alone, so a burst is measured from its accepted click:
    // after one at 1000, clicks at 1100 and 1149 are dropped and one at 1150 passes.
    if (**last && elapsed_since(***last, now_ms) < kTrayClickDebounceMs) return false;
    **last = now_ms;
    return true;
}

bool keeps_popover_open(PopoverShowRecord& record, platform::LogicalPosition click,
                        int64_t now_ms) {
    auto last = record.lock();
    if (!last || !**last) return false;
    const PopoverShow& show = ***last;
    // Integer division drops the fraction: 1999 ms gives 1 and qualifies, 2000 ms gives 2 and does
    // not. Each axis is tested alone, so the region is a square, edges included.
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

const platform::WindowSpec& popover_window_spec() {
    static const platform::WindowSpec spec = {kPopoverLabel,
                                              "Tandlet Timer",
                                              "index.html?window=popover",
                                              kPopoverWidth,
                                              kPopoverHeight,
                                              false,
                                              false,
                                              false,
                                              true,
                                              true,
                                              true,
                                              platform::PageLoad::AtCreation};
    return spec;
}

Status create_popover(platform::App& app) {
    if (Status created = app.create_window(popover_window_spec()); !created) return created;
    register_hide_popover_on_focus_loss(app, kPopoverLabel);
    return {};
}

void register_hide_popover_on_focus_loss(platform::App& app, const std::string& label) {
    // The handler holds the app by reference, so the app must outlive it, but copies the label,
    // whose original may be gone when focus changes.
    app.set_focus_handler(label, [&app, label](bool focused) {
        // A loss inside the grace period is dropped, not postponed: the popover then stays until
        // another focus loss or an explicit hide.
        if (focused || should_ignore_recent_popover_focus_loss(app, app.monotonic_ms())) return;
        (void)app.hide_window(label);
    });
}

void show_popover_at_click(platform::App& app, const platform::TrayEvent& click, int64_t now_ms) {
    platform::PhysicalPosition at = place_popover(app, kPopoverLabel, click.position, click.rect);
    // Stamped before the window is shown and focused, so a focus loss raised by those requests
    // already finds the fresh time. A poisoned record skips the stamp but not the show.
    if (auto last = popover_state(app).last_popover_show.lock())
        **last = PopoverShow{click.position.x, click.position.y, now_ms};
    (void)app.set_position(kPopoverLabel, at);
    (void)app.set_always_on_top(kPopoverLabel, true);
    (void)app.show_window(kPopoverLabel);
    (void)app.focus_window(kPopoverLabel);
}

void open_popover_at(platform::App& app, platform::LogicalPosition pointer) {
    if (!app.has_window(kPopoverLabel) && !create_popover(app)) return;
    // A visible popover is neither moved nor stamped again. A failed visibility query counts as
    // hidden and goes on to a full show.
    if (auto visible = app.is_visible(kPopoverLabel); visible && *visible) {
        (void)app.focus_window(kPopoverLabel);
        return;
    }
    platform::TrayEvent click;
    click.position = pointer;
    // With an empty rectangle at the pointer, the click and the icon's centre are the same point
    // for the placement rule.
    click.rect = {pointer.x, pointer.y, 0, 0};
    show_popover_at_click(app, click, app.monotonic_ms());
}

void open_popover_under_icon(platform::App& app) {
    std::optional<platform::LogicalPosition> pointer = app.pointer_position();
    if (!pointer) {
        pointer = platform::LogicalPosition{0, 0};
        if (auto monitor = app.primary_monitor()) {
            const platform::WorkArea& work = monitor->work_area;
            // The last column inside the work area: origin 0 and width 1920 give x = 1919, as 1920
            // would already lie outside.
            pointer = platform::LogicalPosition{
                double(work.position.x) + double(work.size.width) - 1, double(work.position.y)};
        }
    }
    open_popover_at(app, *pointer);
}

}  // namespace tandlet::tray
