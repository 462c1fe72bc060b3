/*
 * Keeps at most one GLib timeout per window label, in a map that pairs its source id with the hide
 * to run. Firing, cancelling and a tray click each end the source and erase its entry together, so
 * no stale id is left to remove.
 */
#include "platform/gtk/focus_loss_hides.h"

#include <glib.h>

#include "platform/gtk/tray_menu.h"  // call_guarded

namespace tandlet::platform::gtk {

namespace {

struct TimeoutTarget {
    FocusLossHides* owner;
    std::string label;
};

}  // namespace

// Pending timeouts hold a raw owner pointer, so none may outlive this object.
FocusLossHides::~FocusLossHides() {
    cancel_all();
}

void FocusLossHides::hide_later(const std::string& label, std::function<void()> hide) {
    const int64_t now = g_get_monotonic_time();
    // After a click at 1,000,000 us, a request at 1,299,999 is dropped and one at 1,300,000 waits.
    if (last_click_us_ != 0 && now - last_click_us_ < kClickWindowMs * 1000) return;
    cancel(label);
    auto* target = new TimeoutTarget{this, label};
    unsigned source =
        g_timeout_add_full(G_PRIORITY_DEFAULT, guint(kClickWindowMs), on_timeout, target,
                           [](gpointer data) { delete static_cast<TimeoutTarget*>(data); });
    waiting_[label] = Waiting{source, std::move(hide)};
}

int FocusLossHides::on_timeout(void* data) {
    auto* target = static_cast<TimeoutTarget*>(data);
    FocusLossHides* self = target->owner;
    auto it = self->waiting_.find(target->label);
    if (it != self->waiting_.end()) {
        // Moved out and erased before the call, so the hide may itself cancel or queue this label.
        std::function<void()> hide = std::move(it->second.hide);
        self->waiting_.erase(it);  // the source ends with this call
        call_guarded("hiding a window after it lost focus failed", [&] { hide(); });
    }
    return G_SOURCE_REMOVE;
}

void FocusLossHides::cancel(const std::string& label) {
    auto it = waiting_.find(label);
    if (it == waiting_.end()) return;
    g_source_remove(it->second.source);
    waiting_.erase(it);
}

void FocusLossHides::tray_clicked() {
    last_click_us_ = g_get_monotonic_time();
    cancel_all();
}

void FocusLossHides::cancel_all() {
    for (auto& [label, waiting] : waiting_) g_source_remove(waiting.source);
    waiting_.clear();
}

}  // namespace tandlet::platform::gtk
