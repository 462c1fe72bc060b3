#include "bus_peer.h"

#include <gtest/gtest.h>

#include "platform/gtk/sni_tray.h"

namespace tandlet::desktop_test {

// Failures are recorded with ADD_FAILURE because gtest's ASSERT macros return a value-less
// statement that constructors cannot use. The connection then stays unset, which the destructor
// allows for.
BusPeer::BusPeer(GBusType bus) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(bus, nullptr, &error);
    if (!address) {
        ADD_FAILURE() << "no session bus: " << error->message;
        g_error_free(error);
        return;
    }
    // Opens a connection of its own instead of the process-wide shared one, so the peer has its
    // own unique name and can be closed without cutting off the app. MESSAGE_BUS_CONNECTION makes
    // GDBus do the Hello exchange that assigns that name.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!connection_) {
        ADD_FAILURE() << "cannot connect: " << error->message;
        g_error_free(error);
    }
}

// The exported object goes first, as its callback holds a pointer to this peer.
BusPeer::~BusPeer() {
    if (object_id_) g_dbus_connection_unregister_object(connection_, object_id_);
    if (node_) g_dbus_node_info_unref(node_);
    if (connection_) {
        // Closing also makes the bus drop names the peer still owns.
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
}

// Serves one object per peer: handler_, node_ and object_id_ each have room for one. It needs a
// working connection.
void BusPeer::serve(const char* path, const char* introspection_xml, Handler handler) {
    handler_ = std::move(handler);
    node_ = g_dbus_node_info_new_for_xml(introspection_xml, nullptr);
    ASSERT_NE(node_, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const char* sender, const char*, const char*, const char* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
            auto* self = static_cast<BusPeer*>(data);
            // A refusing peer answers with an error before the handler sees the call. The return
            // matters, since an invocation may be answered just once.
            if (self->refusing_) {
                g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.DBus.Error.Failed", "refused by the test");
                return;
            }
            // A null reply is sent as an empty one, which suits methods that return nothing. A
            // floating reply is taken over by GDBus.
            GVariant* reply = self->handler_(method, parameters, sender ? sender : "");
            g_dbus_method_invocation_return_value(invocation, reply);
        },
        nullptr,
        nullptr,
        {}};
    // Just the first interface in the XML is exported. An id of 0 means the registration failed.
    object_id_ = g_dbus_connection_register_object(connection_, path, node_->interfaces[0], &vtable,
                                                   this, nullptr, nullptr);
    ASSERT_NE(object_id_, 0u);
}

// A blocking call is fine here because the bus daemon answers it, not this process's main loop.
bool BusPeer::own(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return false;
    guint32 code = 0;
    g_variant_get(reply, "(u)", &code);
    g_variant_unref(reply);
    // A name held by another connection gives 3 and one this peer already owns gives 4, so both
    // return false.
    return code == 1;  // primary owner
}

// Waits for the bus to answer, so that a following own() by another peer finds the name free.
void BusPeer::release(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", name), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        nullptr);
    if (reply) g_variant_unref(reply);
}

// Returns a reply the caller must unref, or null after recording a test failure. Floating
// `parameters` are consumed, and a null `reply_type` skips the check of the reply's shape.
GVariant* BusPeer::call(const std::string& destination, const char* path, const char* interface,
                        const char* method, GVariant* parameters, const char* reply_type) {
    struct Pending {
        bool done = false;
        GVariant* reply = nullptr;
        std::string error;
    } pending;
    g_dbus_connection_call(
        connection_, destination.c_str(), path, interface, method, parameters,
        reply_type ? G_VARIANT_TYPE(reply_type) : nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            GError* error = nullptr;
            p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error) {
                p->error = error->message;
                g_error_free(error);
            }
            p->done = true;
        },
        &pending);
    // The call times out after 5000 ms and its callback then runs with an error, so the longer
    // second wait leaves room for that before `pending` goes out of scope.
    if (!spin_for([&] { return pending.done; })) {
        ADD_FAILURE() << method << ": no reply";
        // The callback still points at `pending`: keep spinning until it has run.
        spin_for([&] { return pending.done; }, std::chrono::seconds(30));
    }
    EXPECT_TRUE(pending.reply) << method << ": " << pending.error;
    return pending.reply;
}

void BusPeer::emit(const char* path, const char* interface, const char* signal,
                   GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_, nullptr, path, interface, signal, parameters,
                                  nullptr);
    // Emitting only queues the message; the flush has it written out before the function returns.
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

// Keeps each registration as the argument given and the sender's unique name, since an item may
// register by object path and is then known by its sender alone.
StandInWatcher::StandInWatcher() {
    peer.serve("/StatusNotifierWatcher", kWatcherXml,
               [this](const std::string&, GVariant* parameters, const std::string& sender) {
                   const char* service = nullptr;
                   g_variant_get(parameters, "(&s)", &service);
                   registrations.emplace_back(service, sender);
                   return static_cast<GVariant*>(nullptr);
               });
}

void StandInWatcher::unregistered(const std::string& entry) {
    peer.emit("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
              "StatusNotifierItemUnregistered", g_variant_new("(s)", entry.c_str()));
}

// Announces the whole list as a property change. The element type is set up front, so no entries
// still make a valid empty array.
void StandInWatcher::listed(const std::vector<std::string>& entries) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const std::string& entry : entries) g_variant_builder_add(&list, "s", entry.c_str());
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "RegisteredStatusNotifierItems",
                          g_variant_builder_end(&list));
    // The null stands for an empty list of invalidated properties, as the new value travels in the
    // signal itself.
    peer.emit("/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "PropertiesChanged",
              g_variant_new("(sa{sv}as)", "org.kde.StatusNotifierWatcher", &changed, nullptr));
}

// The reply wraps the value in a variant. The unwrapped value has its own reference, so it
// outlives the reply and the caller must unref it; null means the call failed.
GVariant* sni_property(BusPeer& peer, const std::string& item, const char* name) {
    GVariant* reply =
        peer.call(item, platform::gtk::SniTray::kItemPath, "org.freedesktop.DBus.Properties", "Get",
                  g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

// Asks for the layout from root 0 at unlimited depth (-1) with all properties (null is an empty
// name list), but reads only the top level.
std::vector<std::string> dbusmenu_labels(BusPeer& peer, const std::string& item) {
    std::vector<std::string> labels;
    GVariant* reply =
        peer.call(item, platform::gtk::SniTray::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                  g_variant_new("(iias)", 0, -1, nullptr), "(u(ia{sv}av))");
    if (!reply) return labels;
    GVariant* layout = g_variant_get_child_value(reply, 1);
    // The layout is (id, properties, children), so index 2 holds the children, each boxed in a
    // variant that has to be opened first.
    GVariant* children = g_variant_get_child_value(layout, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        GVariant* props = nullptr;
        g_variant_get(child, "(i@a{sv}av)", nullptr, &props, nullptr);
        // Stays "" for an entry without a label, so separators keep their place in the list.
        const char* text = "";
        g_variant_lookup(props, "label", "&s", &text);
        labels.emplace_back(text);
        g_variant_unref(props);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return labels;
}

// Finds a top-level entry by its exact label. No reply and no match both give -1; if a label
// occurs twice, the later entry's id wins.
int32_t dbusmenu_item_id(BusPeer& peer, const std::string& item, const std::string& label) {
    GVariant* reply =
        peer.call(item, platform::gtk::SniTray::kMenuPath, "com.canonical.dbusmenu", "GetLayout",
                  g_variant_new("(iias)", 0, -1, nullptr), "(u(ia{sv}av))");
    if (!reply) return -1;
    GVariant* layout = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(layout, 2);
    int32_t found = -1;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* props = nullptr;
        g_variant_get(child, "(i@a{sv}av)", &id, &props, nullptr);
        const char* text = nullptr;
        // An entry without a label is passed over here, so searching for "" does not find a
        // separator that merely lacks one.
        if (g_variant_lookup(props, "label", "&s", &text) && label == text) found = id;
        g_variant_unref(props);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return found;
}

}  // namespace tandlet::desktop_test
