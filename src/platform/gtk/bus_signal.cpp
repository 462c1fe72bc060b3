/*
 * Ties a D-Bus signal subscription to the life of a C++ object. The constructor subscribes, a move
 * hands over connection and id, and reset unsubscribes.
 */
#include "platform/gtk/bus_signal.h"

#include <utility>

namespace tandlet::platform::gtk {

BusSignal::BusSignal(GDBusConnection* bus, const char* sender, const char* interface,
                     const char* member, const char* path, Handler handler)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))) {
    auto deliver = [](GDBusConnection*, const char*, const char* path, const char*, const char*,
                      GVariant* parameters,
                      gpointer data) { (*static_cast<Handler*>(data))(path, parameters); };
    // GLib owns this heap copy of the handler and deletes it through the last argument, so moving
    // the BusSignal leaves the pointer valid.
    id_ = g_dbus_connection_signal_subscribe(
        bus, sender, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, deliver,
        new Handler(std::move(handler)), [](gpointer data) { delete static_cast<Handler*>(data); });
}

BusSignal::BusSignal(BusSignal&& other) noexcept
    : bus_(std::move(other.bus_)), id_(std::exchange(other.id_, 0)) {}

BusSignal& BusSignal::operator=(BusSignal&& other) noexcept {
    if (this != &other) {
        reset();
        bus_ = std::move(other.bus_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void BusSignal::reset() {
    // A moved-from object has id 0, so its reset leaves the new owner's subscription alone.
    if (bus_ && id_) g_dbus_connection_signal_unsubscribe(bus_.get(), id_);
    id_ = 0;
    bus_.reset();
}

}  // namespace tandlet::platform::gtk
