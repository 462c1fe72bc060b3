#pragma once
// The popover's life around tray clicks: the click debounce, the record of the last show,
// the rule that keeps a just-shown popover open, showing it at a click and hiding it when
// it loses focus.
#include <cstdint>
#include <optional>
#include <string>

#include "common/poison_mutex.h"
#include "common/result.h"
#include "common/windows.h"
#include "platform/platform.h"

namespace tandlet::tray {

inline constexpr int64_t kTrayClickDebounceMs = 150;
inline constexpr int64_t kFocusLossGraceMs = 250;
inline constexpr int64_t kKeepOpenWholeSeconds = 1;  // a show under 2 s old
inline constexpr double kKeepOpenDistance = 128;     // physical pixels, on both axes

// The click that last showed the popover: its position (physical pixels) and the monotonic
// time of showing.
struct PopoverShow {
    double x = 0;
    double y = 0;
    int64_t at_ms = 0;
};

using TrayClickRecord = PoisonMutex<std::optional<int64_t>>;
using PopoverShowRecord = PoisonMutex<std::optional<PopoverShow>>;

// Managed state of the popover's life around tray clicks. Main thread.
struct PopoverState {
    TrayClickRecord last_tray_click_at;  // monotonic time of the last accepted tray click
    PopoverShowRecord last_popover_show;
};
PopoverState& popover_state(platform::App& app);

// Accepts a click unless the last accepted one is under 150 ms old; an accepted click becomes
// the last one. A poisoned record accepts every click.
bool accept_tray_click(TrayClickRecord& record, int64_t now_ms);
// A visible popover stays open for a click under 2 s after the show that came within 128
// pixels of that show's click; an empty or poisoned record closes it.
bool keeps_popover_open(PopoverShowRecord& record, platform::LogicalPosition click, int64_t now_ms);
// True for a show under 250 ms old; false for an empty or poisoned record.
bool shown_within_focus_loss_grace(PopoverShowRecord& record, int64_t now_ms);

bool should_ignore_recent_popover_focus_loss(platform::App& app, int64_t now_ms);

// The popover window: made when first needed (and at start, hidden, by the desktop program).
const platform::WindowSpec& popover_window_spec();
// Creates the hidden popover and wires its focus loss. An error when the window cannot be
// created.
Status create_popover(platform::App& app);
// Hides the window when it loses focus, unless it was shown a moment ago.
void register_hide_popover_on_focus_loss(platform::App& app, const std::string& label);
// Places the popover for the click, records the show, then puts it on top, shows and focuses
// it. Window requests that fail are ignored.
void show_popover_at_click(platform::App& app, const platform::TrayEvent& click, int64_t now_ms);
// Shows the popover for a pointer at `pointer` as a click there would, or focuses it when it
// is already shown (a later launch, the menu's entry). Creates it when missing.
void open_popover_at(platform::App& app, platform::LogicalPosition pointer);
// The menu's "Open Timer": under the icon, found from the pointer that chose the entry (the
// menu opens at the icon); without a pointer, at the top right of the primary work area,
// where panels keep their icons.
void open_popover_under_icon(platform::App& app);

}  // namespace tandlet::tray
