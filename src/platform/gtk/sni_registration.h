#pragma once
// Keeps a StatusNotifierItem registered with the panel's org.kde.StatusNotifierWatcher. The
// item registers by its object path (the watcher then names it by this connection's unique
// name), and registers again at once whenever the watcher lets it go: it says the item went
// (StatusNotifierItemUnregistered), its list of items no longer holds it, or another process
// takes over the watcher. A watcher that refuses the item, or drops it again and again, counts
// as no watcher. The watcher's process name tells what the panel draws. Main thread.
#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/owned.h"

namespace tandlet::platform::gtk {

// Whether a registered entry of the watcher (a bus name, a bus name followed by an object
// path, or a path alone) names the item at `path` of the connection `unique_name`.
bool watcher_entry_is(std::string_view entry, std::string_view unique_name, std::string_view path);

class SniRegistration {
  public:
    // Drops within one watcher's life before the item counts as unwanted there.
    static constexpr int kMaxRenewals = 8;

    struct Handlers {
        std::function<void(bool registered)> changed;  // each change of registered()
        std::function<void()> refused;                 // a watcher is there but keeps no item
        std::function<void(const std::string& process)> watcher_process;  // once per watcher
    };

    SniRegistration(GDBusConnection* bus, std::string item_path, Handlers handlers);
    ~SniRegistration();
    SniRegistration(const SniRegistration&) = delete;
    SniRegistration& operator=(const SniRegistration&) = delete;

    bool registered() const { return registered_; }
    // How often the item registered since it started (for the desktop tests).
    int registrations() const { return registrations_; }

  private:
    static void on_appeared(GDBusConnection*, const char*, const char* owner, gpointer data);
    static void on_vanished(GDBusConnection*, const char*, gpointer data);
    static void on_registered(GObject* source, GAsyncResult* result, gpointer data);
    static void on_process_id(GObject* source, GAsyncResult* result, gpointer data);
    static void on_watcher_signal(GDBusConnection*, const char*, const char*, const char*,
                                  const char* signal, GVariant* parameters, gpointer data);

    void register_item();
    void dropped();
    void set_registered(bool registered);
    void unsubscribe();
    bool lists_us(GVariant* entries) const;

    Owned<GDBusConnection> bus_;
    std::string item_path_;
    Handlers handlers_;
    OwnedCancellable cancellable_;  // the calls in flight, cancelled when the registration goes
    unsigned watch_id_ = 0;
    std::vector<unsigned> subscriptions_;
    std::string watcher_;  // the watcher's unique name while one is there
    bool registered_ = false;
    bool pending_ = false;
    int renewals_ = 0;  // drops since the watcher appeared
    int registrations_ = 0;
};

}  // namespace tandlet::platform::gtk
