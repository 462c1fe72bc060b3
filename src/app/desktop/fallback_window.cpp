#include "app/desktop/fallback_window.h"

#include "app/instance_commands.h"
#include "common/diagnostics.h"
#include "common/windows.h"

namespace tandlet::app::desktop {

using namespace platform::gtk;

void FallbackWindow::present_as(bool normal_window) {
    GtkWindow* window = app_.gtk_window(kPopoverLabel);
    if (!window) return;
    // Changed while hidden, so the window manager reads the new hints when it maps it.
    gtk_window_set_decorated(window, normal_window);
    gtk_window_set_keep_above(window, !normal_window);
    gtk_window_set_skip_taskbar_hint(window, !normal_window);
    gtk_window_set_skip_pager_hint(window, !normal_window);
}

void FallbackWindow::adopt() {
    if (active_) return;
    if (Status made = app::use_popover_as_window(app_); !made) {
        report_failure("the timer window could not be opened", made.error());
        return;
    }
    (void)app_.hide_window(kPopoverLabel);
    present_as(true);
    active_ = true;
}

void FallbackWindow::open() {
    adopt();
    GtkWindow* window = app_.gtk_window(kPopoverLabel);
    if (!active_ || !window) return;
    if (!placed_) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        placed_ = true;
    }
    (void)app_.show_window(kPopoverLabel);
    (void)app_.focus_window(kPopoverLabel);
}

void FallbackWindow::leave() {
    if (!active_ || permanent_) return;
    (void)app_.hide_window(kPopoverLabel);
    present_as(false);
    // As after a fresh start: the popover goes where it is put, under the icon, not where
    // the window was centred.
    if (GtkWindow* window = app_.gtk_window(kPopoverLabel))
        gtk_window_set_position(window, GTK_WIN_POS_NONE);
    placed_ = false;
    app::use_popover_as_popover(app_);
    active_ = false;
}

}  // namespace tandlet::app::desktop
