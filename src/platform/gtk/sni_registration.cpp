/*
 * Keeps one tray item registered with whichever watcher owns the StatusNotifierWatcher name on the
 * bus. A new owner leads to signal subscriptions, a process lookup and a registration call;
 * replies and signals then move the registered state, and the changed handler hears of it only
 * when it differs. Each pending call remembers which watcher it was sent to, so an answer from an
 * earlier one is told apart. A dropped item is registered again, up to a limit per watcher. The
 * callbacks share the object's fields without a lock, so they must run on one thread.
 */
#include "platform/gtk/sni_registration.h"

#include <fstream>
#include <memory>

#include "common/diagnostics.h"
#include "platform/gtk/tray_menu.h"  // call_guarded

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemsProperty = "RegisteredStatusNotifierItems";

// A reply for the watcher that was there when the call went out.
struct Call {
    // Borrowed, and valid only if the call was not cancelled: the destructor cancels before the
    // object goes.
    SniRegistration* self;
    // The unique bus name, since the next watcher would share the well-known one.
    std::string watcher;
};

bool cancelled(const GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Linux cuts this name to 15 characters. It is empty when the process has already gone.
std::string process_name(guint32 pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace

// Accepts the path alone, the bus name alone, or both joined. With :1.42 and /Item, the entries
// /Item, :1.42 and :1.42/Item match, while :1.421 leaves "1" over and does not.
bool watcher_entry_is(std::string_view entry, std::string_view unique_name, std::string_view path) {
    if (entry == path) return true;
    if (entry.substr(0, unique_name.size()) != unique_name) return false;
    // The equal prefix proves the entry is long enough, so this substr cannot throw.
    std::string_view rest = entry.substr(unique_name.size());
    return rest.empty() || rest == path;
}

SniRegistration::SniRegistration(GDBusConnection* bus, std::string item_path, Handlers handlers)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      item_path_(std::move(item_path)),
      handlers_(std::move(handlers)),
      cancellable_(g_cancellable_new()) {
    // Called at once when no watcher is there, and again whenever a panel's watcher comes,
    // goes or changes hands.
    watch_id_ =
        g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_appeared, on_vanished, this, nullptr);
}

SniRegistration::~SniRegistration() {
    // A call in flight still runs its callback after this, but with a cancelled error, on which it
    // returns without touching the object.
    g_cancellable_cancel(cancellable_.get());
    g_bus_unwatch_name(watch_id_);
    unsubscribe();
}

void SniRegistration::unsubscribe() {
    for (unsigned id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_.get(), id);
    subscriptions_.clear();
}

void SniRegistration::on_appeared(GDBusConnection* bus, const char*, const char* owner,
                                  gpointer data) {
    auto* self = static_cast<SniRegistration*>(data);
    // Subscriptions are tied to one owner's unique name, so the old ones go before new ones are
    // made.
    self->unsubscribe();
    self->watcher_ = owner;
    self->renewals_ = 0;
    // A reply still due from an earlier watcher will be ignored, so it must not hold back this
    // registration.
    self->pending_ = false;
    // The watcher speaks of the items it lets go, and of its list of items.
    self->subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus, owner, kWatcherName, "StatusNotifierItemUnregistered", kWatcherPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, self, nullptr));
    self->subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus, owner, "org.freedesktop.DBus.Properties", "PropertiesChanged", kWatcherPath,
        kWatcherName, G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, self, nullptr));
    g_dbus_connection_call(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", owner), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, self->cancellable_.get(), on_process_id, new Call{self, owner});
    self->register_item();
}

void SniRegistration::on_vanished(GDBusConnection*, const char*, gpointer data) {
    auto* self = static_cast<SniRegistration*>(data);
    self->unsubscribe();
    // Emptied before the handler runs: register_item then does nothing, and late replies no longer
    // match.
    self->watcher_.clear();
    self->pending_ = false;
    self->set_registered(false);
}

void SniRegistration::register_item() {
    // One registration in flight at a time; its reply clears pending_.
    if (watcher_.empty() || pending_) return;
    pending_ = true;
    ++registrations_;
    g_dbus_connection_call(bus_.get(), watcher_.c_str(), kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", item_path_.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, cancellable_.get(), on_registered,
                           new Call{this, watcher_});
}

void SniRegistration::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
    // Owns the call from here, so every return below frees it, the cancelled one too.
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Must come before self is read, which may be gone by now.
    if (cancelled(error)) return;
    SniRegistration* self = call->self;
    if (call->watcher != self->watcher_) return;  // that watcher has gone meanwhile
    // Cleared only by the current watcher's reply; an old one would allow a second call beside the
    // one in flight.
    self->pending_ = false;
    if (!reply) {
        report_failure("tray icon: the panel refused the item", error->message);
        self->set_registered(false);
        if (self->handlers_.refused)
            call_guarded("tray refusal handler failed", self->handlers_.refused);
        return;
    }
    self->set_registered(true);
}

void SniRegistration::on_process_id(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) return;
    SniRegistration* self = call->self;
    if (call->watcher != self->watcher_ || !self->handlers_.watcher_process) return;
    // Stays 0 when the lookup failed, and the handler then gets an empty name.
    guint32 pid = 0;
    if (reply) g_variant_get(reply, "(u)", &pid);
    const std::string name = pid ? process_name(pid) : std::string();
    call_guarded("tray host handler failed", [&] { self->handlers_.watcher_process(name); });
}

bool SniRegistration::lists_us(GVariant* entries) const {
    const char* unique = g_dbus_connection_get_unique_name(bus_.get());
    GVariantIter iter;
    g_variant_iter_init(&iter, entries);
    const char* entry = nullptr;
    while (g_variant_iter_next(&iter, "&s", &entry))
        if (watcher_entry_is(entry, unique ? unique : "", item_path_)) return true;
    return false;
}

void SniRegistration::on_watcher_signal(GDBusConnection*, const char*, const char*, const char*,
                                        const char* signal, GVariant* parameters, gpointer data) {
    auto* self = static_cast<SniRegistration*>(data);
    // Only an item the watcher holds can be let go; a change while the registration is on its
    // way says nothing yet.
    if (!self->registered_ || self->pending_) return;
    const std::string name = signal;
    if (name == "StatusNotifierItemUnregistered") {
        const char* entry = nullptr;
        g_variant_get(parameters, "(&s)", &entry);
        const char* unique = g_dbus_connection_get_unique_name(self->bus_.get());
        if (watcher_entry_is(entry, unique ? unique : "", self->item_path_)) self->dropped();
        return;
    }
    // Child 1 is the dictionary of changed values. The lookup gives null when the list of items is
    // not in it, which says nothing about ours.
    g_autoptr(GVariant) changed = g_variant_get_child_value(parameters, 1);
    g_autoptr(GVariant) entries =
        g_variant_lookup_value(changed, kItemsProperty, G_VARIANT_TYPE("as"));
    if (entries && !self->lists_us(entries)) self->dropped();
}

void SniRegistration::dropped() {
    set_registered(false);
    // Only on_appeared resets the count, so a panel that accepts and drops the item in a loop is
    // stopped. Were kMaxRenewals 3, three drops would each lead to a new registration and the
    // fourth to the refused handler.
    if (++renewals_ > kMaxRenewals) {
        report_failure("tray icon", "the panel keeps dropping the item: no more registrations");
        if (handlers_.refused) call_guarded("tray refusal handler failed", handlers_.refused);
        return;
    }
    register_item();
}

void SniRegistration::set_registered(bool registered) {
    if (registered == registered_) return;
    // Stored before the handler runs, so that a call back into this object sees the new state.
    registered_ = registered;
    if (handlers_.changed)
        call_guarded("tray registration handler failed", [&] { handlers_.changed(registered); });
}

}  // namespace tandlet::platform::gtk
