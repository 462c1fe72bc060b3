#pragma once
// A stand-in D-Bus service for the desktop tests: its own connection to the private session
// bus, owning a well-known name and answering one interface through a handler. Its calls are
// served by the main loop, so the code under test must reach it while the test spins the loop.
#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "main_loop.h"

namespace tandlet::desktop_test {

// The loop spun for a peer's answer: a shorter wait than spin_until's default.
inline bool spin_for(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return spin_until(done, limit);
}

class BusPeer {
  public:
    // Answers a call: return the reply (floating is fine; nullptr for an empty reply).
    using Handler = std::function<GVariant*(const std::string& method, GVariant* parameters,
                                            const std::string& sender)>;

    // On the private session bus, or on another bus (the system bus address the test set).
    explicit BusPeer(GBusType bus = G_BUS_TYPE_SESSION);
    ~BusPeer();
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    GDBusConnection* connection() const { return connection_; }
    // Exports `introspection_xml`'s first interface at `path`.
    void serve(const char* path, const char* introspection_xml, Handler handler);
    // Takes the name and waits until the bus confirms it.
    bool own(const char* name);
    void release(const char* name);
    // While refusing, every call is answered with an error.
    void set_refusing(bool refusing) { refusing_ = refusing; }
    // Emits a signal from this peer's connection to everyone.
    void emit(const char* path, const char* interface, const char* signal, GVariant* parameters);

    // A synchronous call to another peer, for when that peer is served by another thread;
    // otherwise `call` spins the loop until the reply is there.
    GVariant* call(const std::string& destination, const char* path, const char* interface,
                   const char* method, GVariant* parameters, const char* reply_type);

  private:
    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    unsigned object_id_ = 0;
    Handler handler_;
    bool refusing_ = false;
};

// Introspection of the stand-in services the tests run.
inline constexpr const char* kNotificationsXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

inline constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  </interface>
</node>)";

// A stand-in StatusNotifierWatcher: records every registration (the service it names and the
// caller), and speaks as a watcher does of items it lets go.
struct StandInWatcher {
    BusPeer peer;
    std::vector<std::pair<std::string, std::string>> registrations;  // (service, sender)
    StandInWatcher();
    // StatusNotifierItemUnregistered for `entry`.
    void unregistered(const std::string& entry);
    // A change of RegisteredStatusNotifierItems to `entries`.
    void listed(const std::vector<std::string>& entries);
};

// A property of the StatusNotifierItem `item` (a bus name), or null.
GVariant* sni_property(BusPeer& peer, const std::string& item, const char* name);

// The dbusmenu id of the top-level item labelled `label` in `item`'s exported menu (read
// with GetLayout); -1 when absent.
int32_t dbusmenu_item_id(BusPeer& peer, const std::string& item, const std::string& label);
// The labels of the top-level entries of `item`'s exported menu, in order ("" for a separator).
std::vector<std::string> dbusmenu_labels(BusPeer& peer, const std::string& item);

}  // namespace tandlet::desktop_test
