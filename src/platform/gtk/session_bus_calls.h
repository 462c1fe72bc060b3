#pragma once
// Synchronous calls on the session bus for the desktop switches and players: any thread,
// each reply owned by the caller, each failure the D-Bus error's own text.
#include <gio/gio.h>

#include <string>

#include "common/result.h"
#include "platform/gtk/owned.h"

namespace tandlet::platform::gtk {

// A reply that frees itself.
using OwnedVariant = Owned<GVariant, g_variant_unref>;

// Calls `method` and answers its reply, which has `reply_type` (null for any). `parameters`
// may be floating; it is consumed.
Result<OwnedVariant> call_on_session_bus(const char* destination, const char* path,
                                         const char* interface, const char* method,
                                         GVariant* parameters, const char* reply_type,
                                         int timeout_ms = 3000);

// A property through org.freedesktop.DBus.Properties: its value, unwrapped.
Result<OwnedVariant> get_bus_property(const char* destination, const char* path,
                                      const char* interface, const char* property);
Status set_bus_property(const char* destination, const char* path, const char* interface,
                        const char* property, GVariant* value);

}  // namespace tandlet::platform::gtk
