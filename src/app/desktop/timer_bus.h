#pragma once
// The timer's state on the session bus, for --status and --watch. The running instance
// answers GetState (the TimerSnapshot as JSON text) and Watch (the same, and from then on a
// Changed signal to the caller at every tick and phase change, until the caller leaves the
// bus). The clients never start an instance: they ask the owner of the application's name,
// and a watch ends when that owner leaves the bus.
#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/gtk/owned.h"
#include "platform/platform.h"

namespace tandlet::app::desktop {

// Object path and interface of the service, derived from the application id.
std::string timer_bus_path();
std::string timer_bus_interface();

// Exported by the running instance on its connection for as long as the process lives.
class TimerBusService {
  public:
    TimerBusService(platform::App& app, GDBusConnection* bus);
    ~TimerBusService();
    TimerBusService(const TimerBusService&) = delete;
    TimerBusService& operator=(const TimerBusService&) = delete;

    bool exported() const { return object_id_ != 0; }

  private:
    struct Watchers;  // shared with the event listener, which may outlive the service
    static void on_method(GDBusConnection*, const char* sender, const char*, const char*,
                          const char* method, GVariant*, GDBusMethodInvocation* invocation,
                          gpointer data);

    platform::App& app_;
    platform::gtk::Owned<GDBusConnection> bus_;
    unsigned object_id_ = 0;
    std::shared_ptr<Watchers> watchers_;
};

// --status: the running instance's snapshot as one line on standard output, 0; with no
// instance one line on standard error, 1.
int print_timer_status();
// --watch: that line now and at every change until the instance quits (0); 1 when none runs
// or standard output is gone.
int watch_timer_status();

}  // namespace tandlet::app::desktop
