/*
 * Gathers lock, sleep and idle signals from several desktop services into one stream of
 * PresenceChange for a single handler. watch() drops earlier watches, then attaches to the session
 * and system buses and starts one idle source: Mutter's monitor if the session bus has it,
 * otherwise XSync outside Wayland. The sources report through tell(), which adds the idle time
 * where it matters. The told_ flags survive stop(), so calling watch() again does not repeat a
 * failure already reported.
 */
#include "platform/gtk/desktop_presence.h"

#include <cstdlib>
#include <string>

#include "common/diagnostics.h"

namespace tandlet::platform::gtk {

namespace {

// g_bus_get_sync hands over a reference, which goes to the Owned result. On failure the result is
// null and error_text holds the reason; on success error_text is left untouched.
Owned<GDBusConnection> bus(GBusType type, std::string& error_text) {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(type, nullptr, &error);
    if (!connection) error_text = error->message;
    return Owned<GDBusConnection>(connection);
}

// An X server under a Wayland compositor sees only the input that goes to X windows: its
// idle counter would call a user typing in any other window idle.
bool wayland_session() {
    // A WAYLAND_DISPLAY that is set but empty counts as unset, so XDG_SESSION_TYPE then decides.
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (display && *display) || (type && std::string(type) == "wayland");
}

}  // namespace

void DesktopPresence::watch(int64_t idle_after_ms,
                            std::function<void(const PresenceChange&)> changed) {
    // Must come before the handler is stored, because stop() clears changed_ too.
    stop();
    changed_ = std::move(changed);
    std::string error;
    auto session = bus(G_BUS_TYPE_SESSION, error);
    if (session) {
        if (!told_screen_saver_ && !screen_saver_present(session.get())) {
            told_screen_saver_ = true;
            report_failure("away detection",
                           "no screen saver on the session bus (org.freedesktop.ScreenSaver, "
                           "org.gnome.ScreenSaver); a locked screen is known from logind only");
        }
        // Subscribed even when absent: a screen saver that starts later is heard.
        screen_saver_.emplace(session.get(), [this](bool active) {
            tell(active ? PresenceSignal::Locked : PresenceSignal::Unlocked);
        });
    }
    // A failure here overwrites any session bus message left in error, so the report below gives
    // the system bus's own reason.
    if (auto system = bus(G_BUS_TYPE_SYSTEM, error); system) {
        logind_ = LogindWatch::start(
            system.get(), [this](PresenceSignal signal) { tell(signal); },
            [this](const std::string& why) {
                if (told_logind_) return;
                told_logind_ = true;
                report_failure("away detection: logind does not answer", why);
            });
    } else if (!told_logind_) {
        told_logind_ = true;
        report_failure("away detection: no system bus for logind", error);
    }
    if (session && mutter_idle_monitor_present(session.get()))
        mutter_ = MutterIdleWatch::start(session.get(), idle_after_ms,
                                         [this](PresenceSignal signal) { tell(signal); });
    else
        start_idle(idle_after_ms);
}

void DesktopPresence::start_idle(int64_t idle_after_ms) {
    // Reported as it stands under Wayland, where XSync is not tried.
    std::string why_not = "no idle monitor on the session bus and a Wayland session";
    if (!wayland_session())
        xsync_ = XSyncIdleWatch::start(
            idle_after_ms, [this](PresenceSignal signal) { tell(signal); }, why_not);
    if (!xsync_ && !told_idle_) {
        told_idle_ = true;
        report_failure("away detection: this desktop does not tell when the user is idle", why_not);
    }
}

void DesktopPresence::stop() {
    screen_saver_.reset();
    logind_.reset();
    mutter_.reset();
    xsync_.reset();
    changed_ = nullptr;
}

// Zero can also mean that no idle source is running, not just that the user is active.
int64_t DesktopPresence::inactive_ms() const {
    if (mutter_) return mutter_->inactive_ms();
    if (xsync_) return xsync_->inactive_ms();
    return 0;
}

void DesktopPresence::tell(PresenceSignal signal) {
    if (!changed_) return;
    PresenceChange change{signal, 0};
    // Other signals, such as Unlocked, keep an idle time of 0.
    if (signal == PresenceSignal::Locked || signal == PresenceSignal::Sleeping)
        change.inactive_ms = inactive_ms();
    else if (signal == PresenceSignal::Idle && (mutter_ || xsync_))
        change.inactive_ms = inactive_ms();
    auto changed = changed_;  // the handler may end or replace this watch
    changed(change);
}

}  // namespace tandlet::platform::gtk
