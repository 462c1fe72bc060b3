#pragma once
// Owned GLib objects and D-Bus signal subscriptions: each ends with its owner, never by hand.
#include <gio/gio.h>

#include <functional>

#include "platform/gtk/owned.h"

namespace tandlet::platform::gtk {

// One subscription to a signal on a bus, from construction until destruction. The handler
// runs on the main thread (the thread that subscribed) with the signal's parameters.
class BusSignal {
  public:
    using Handler = std::function<void(const char* path, GVariant* parameters)>;
    BusSignal() = default;
    // Null `path` or `member`: every object, every signal of the interface.
    BusSignal(GDBusConnection* bus, const char* sender, const char* interface, const char* member,
              const char* path, Handler handler);
    BusSignal(BusSignal&& other) noexcept;
    BusSignal& operator=(BusSignal&& other) noexcept;
    BusSignal(const BusSignal&) = delete;
    BusSignal& operator=(const BusSignal&) = delete;
    ~BusSignal() { reset(); }

    void reset();

  private:
    Owned<GDBusConnection> bus_;
    guint id_ = 0;
};

}  // namespace tandlet::platform::gtk
