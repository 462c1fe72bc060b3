/*
 * Shares the timer's state over the session bus. The running instance exports an object with two
 * methods, and the client functions, called in a separate launch, ask it for snapshots and print
 * them as lines. A Watch call enters its sender in the shared Watchers map; from then on the
 * application's timer events reach that sender as Changed signals. Events may come from a worker
 * thread, so the map is used under its mutex. The clients return the exit status: 0 for a normal
 * end, 1 for a failure.
 */
#include "app/desktop/timer_bus.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "app/instance_commands.h"
#include "common/diagnostics.h"
#include "common/identity.h"

namespace tandlet::app::desktop {

namespace {

constexpr const char* kNotRunning = "Tandlet is not running.";
// Limits each blocking call to five seconds, so a hung instance cannot hold a client for good.
constexpr int kCallTimeoutMs = 5000;

std::string introspection() {
    return fmt::format(R"xml(<node>
  <interface name="{}">
    <method name="GetState"><arg name="snapshot" type="s" direction="out"/></method>
    <method name="Watch"><arg name="snapshot" type="s" direction="out"/></method>
    <signal name="Changed"><arg name="snapshot" type="s"/></signal>
  </interface>
</node>)xml",
                       timer_bus_interface());
}

bool is_timer_event(const std::string& name) {
    return name == "timer:tick" || name == "timer:phase-changed";
}

// One line on standard output, at once: a status bar reads it as it comes.
bool print_line(const std::string& line) {
    // The flush matters when standard output is a pipe, where lines would otherwise collect in the
    // buffer. False means that the write or the flush failed, which ends a watch.
    return std::fputs((line + "\n").c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

// `error` stays the caller's.
int not_running(GError* error) {
    // Two error codes mean the same here: a method call to an absent name gives SERVICE_UNKNOWN,
    // and GetNameOwner gives NAME_HAS_NO_OWNER. Anything else, such as a timeout, is reported as a
    // failure to reach the instance.
    const bool absent = !error ||
                        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    if (absent) {
        std::fputs(fmt::format("{}\n", kNotRunning).c_str(), stderr);
    } else {
        g_dbus_error_strip_remote_error(error);
        report_failure("Failed to reach the running Tandlet", error->message);
    }
    return 1;
}

// The caller owns the returned reference. Null has already been reported, so the caller just ends
// with status 1.
GDBusConnection* session_bus_or_report() {
    g_autoptr(GError) error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fputs(fmt::format("{} (no session bus: {})\n", kNotRunning, error->message).c_str(),
                   stderr);
    }
    return bus;
}

// Calls one method of the service at `destination`; the snapshot text, or null with `error`.
std::optional<std::string> call_for_snapshot(GDBusConnection* bus, const char* destination,
                                             const char* method, GError** error) {
    // Never auto-started: asking for the state must not start the program.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, destination, timer_bus_path().c_str(), timer_bus_interface().c_str(), method, nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, error);
    if (!reply) return std::nullopt;
    const char* text = nullptr;
    // "&s" borrows the text from the reply, which is freed on return, hence the copy below.
    g_variant_get(reply, "(&s)", &text);
    return std::string(text);
}

}  // namespace

std::string timer_bus_path() {
    std::string path = std::string("/") + identity::kAppId;
    // Object paths allow no dots, so an id such as "a.b.C" gives the path "/a/b/C".
    for (char& c : path)
        if (c == '.') c = '/';
    return path;
}

std::string timer_bus_interface() {
    return std::string(identity::kAppId) + ".Timer";
}

// ---- the running instance's side ----

struct TimerBusService::Watchers {
    // Guards names and closed. It is held while signals are emitted, so the destructor cannot
    // close the set halfway through a send.
    std::mutex mutex;
    // Borrowed from the service, which holds the reference; send() does not use it once closed is
    // set.
    GDBusConnection* bus = nullptr;
    std::map<std::string, unsigned> names;  // unique bus name of a watcher -> its name watch
    bool closed = false;

    // Any thread: the timer publishes from its worker too, in the order of its changes.
    void send(const std::string& snapshot) {
        std::lock_guard lock(mutex);
        if (closed) return;
        for (const auto& [name, watch] : names)
            g_dbus_connection_emit_signal(bus, name.c_str(), timer_bus_path().c_str(),
                                          timer_bus_interface().c_str(), "Changed",
                                          g_variant_new("(s)", snapshot.c_str()), nullptr);
    }
};

TimerBusService::TimerBusService(platform::App& app, GDBusConnection* bus)
    : app_(app),
      bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      watchers_(std::make_shared<Watchers>()) {
    watchers_->bus = bus_.get();
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(introspection().c_str(), &error);
    static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
    if (node)
        object_id_ =
            g_dbus_connection_register_object(bus_.get(), timer_bus_path().c_str(),
                                              node->interfaces[0], &vtable, this, nullptr, &error);
    // An id of 0 stands for failure of either step, the XML or the registration, and error then
    // holds the reason. No listener is added in that case.
    if (!object_id_) {
        report_failure("timer status on the session bus is not available", error->message);
        return;
    }
    // The listener holds the set weakly because it is not removed with the service: once the
    // service is gone, lock() gives null and events are ignored.
    std::weak_ptr<Watchers> weak = watchers_;
    app_.add_listener([weak, &app = app_](const std::string& name, const Json& payload,
                                          const platform::EventTarget&) {
        if (!is_timer_event(name)) return;
        if (auto watchers = weak.lock())
            app::relay_timer_event(app, name, payload,
                                   [&](const std::string& line) { watchers->send(line); });
    });
}

// Closes the set first, so that a worker still publishing either finishes its send before the lock
// is taken or finds closed set and does nothing. The object is unregistered after the lock is
// released.
TimerBusService::~TimerBusService() {
    {
        std::lock_guard lock(watchers_->mutex);
        watchers_->closed = true;
        for (const auto& [name, watch] : watchers_->names) g_bus_unwatch_name(watch);
        watchers_->names.clear();
    }
    if (object_id_) g_dbus_connection_unregister_object(bus_.get(), object_id_);
}

void TimerBusService::on_method(GDBusConnection* bus, const char* sender, const char*, const char*,
                                const char* method, GVariant*, GDBusMethodInvocation* invocation,
                                gpointer data) {
    auto* self = static_cast<TimerBusService*>(data);
    // Both methods answer with the current snapshot; Watch first registers its sender. Registering
    // before the snapshot is taken means that a change in between is signalled rather than missed,
    // at the price that a watcher may see the same state twice.
    if (std::string(method) == "Watch" && sender) {
        // Until the watcher leaves the bus; a sender already gone is dropped at once.
        using Watcher = std::pair<std::weak_ptr<Watchers>, std::string>;
        auto on_vanished = [](GDBusConnection*, const char*, gpointer data) {
            const auto* watcher = static_cast<Watcher*>(data);
            auto watchers = watcher->first.lock();
            if (!watchers) return;
            std::lock_guard lock(watchers->mutex);
            auto it = watchers->names.find(watcher->second);
            if (it == watchers->names.end()) return;
            // The unwatch may free the Watcher, so only the iterator is used after it.
            g_bus_unwatch_name(it->second);
            watchers->names.erase(it);
        };
        std::lock_guard lock(self->watchers_->mutex);
        // A sender that calls Watch again keeps its one entry, so it still gets each change once.
        if (!self->watchers_->names.count(sender))
            self->watchers_->names[sender] = g_bus_watch_name_on_connection(
                bus, sender, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr, on_vanished,
                new Watcher(self->watchers_, sender),
                [](gpointer data) { delete static_cast<Watcher*>(data); });
    }
    app::InstanceReply reply = app::run_instance_command(self->app_, app::InstanceCommand::Status);
    if (reply.exit_status != 0) {
        g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                      reply.err.c_str());
        return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", reply.out.c_str()));
}

// ---- the clients ----

int print_timer_status() {
    g_autoptr(GDBusConnection) bus = session_bus_or_report();
    if (!bus) return 1;
    g_autoptr(GError) error = nullptr;
    auto snapshot = call_for_snapshot(bus, identity::kAppId, "GetState", &error);
    if (!snapshot) return not_running(error);
    return print_line(*snapshot) ? 0 : 1;
}

namespace {

// Lives on the stack of watch_timer_status and is handed to the bus callbacks as a plain pointer,
// so those must be removed before that function returns.
struct WatchSession {
    GMainLoop* loop = nullptr;
    std::string owner;  // the unique name of the instance being watched
    int status = 0;

    void stop(int code) {
        status = code;
        g_main_loop_quit(loop);
    }
};

void on_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                GVariant* parameters, gpointer data) {
    auto* session = static_cast<WatchSession*>(data);
    // The type is checked first because g_variant_get needs a format that matches the value, and
    // the content comes from another process.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
    const char* snapshot = nullptr;
    g_variant_get(parameters, "(&s)", &snapshot);
    if (!print_line(snapshot)) session->stop(1);  // whoever read our lines is gone
}

// Also called for the owner present when the watch begins; that one matches the stored name and
// changes nothing.
void on_instance_appeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
    auto* session = static_cast<WatchSession*>(data);
    if (session->owner != owner) session->stop(0);  // another instance took over
}

void on_instance_vanished(GDBusConnection*, const char*, gpointer data) {
    static_cast<WatchSession*>(data)->stop(0);
}

// Asks the bus itself for the unique name, of the form ":1.42", behind a well-known one. Unlike
// the well-known name, it does not pass on to a later instance.
std::optional<std::string> name_owner(GDBusConnection* bus, const char* name, GError** error) {
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetNameOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, error);
    if (!reply) return std::nullopt;
    const char* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    return std::string(owner);
}

}  // namespace

int watch_timer_status() {
    g_autoptr(GDBusConnection) bus = session_bus_or_report();
    if (!bus) return 1;
    g_autoptr(GError) error = nullptr;
    auto owner = name_owner(bus, identity::kAppId, &error);
    if (!owner) return not_running(error);
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    WatchSession session;
    session.loop = loop;
    session.owner = *owner;
    // Signals from that instance only: nobody else can feed the watch.
    unsigned subscription = g_dbus_connection_signal_subscribe(
        bus, owner->c_str(), timer_bus_interface().c_str(), "Changed", timer_bus_path().c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_changed, &session, nullptr);
    unsigned watch = g_bus_watch_name_on_connection(
        bus, identity::kAppId, G_BUS_NAME_WATCHER_FLAGS_NONE, on_instance_appeared,
        on_instance_vanished, &session, nullptr);
    // The subscription is in place before this call, so no signal sent after registration is lost.
    // Signals that arrive meanwhile wait for the main loop, which keeps the first snapshot the
    // first line printed.
    auto first = call_for_snapshot(bus, owner->c_str(), "Watch", &error);
    int status = 0;
    if (!first) {
        status = not_running(error);
    } else if (!print_line(*first)) {
        status = 1;
    } else {
        // Runs until a callback calls stop(): status 0 when the instance quits or is replaced, 1
        // when a line cannot be written.
        g_main_loop_run(session.loop);
        status = session.status;
    }
    // Both registrations point at session and are dropped on every outcome of the call above.
    g_bus_unwatch_name(watch);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    return status;
}

}  // namespace tandlet::app::desktop
