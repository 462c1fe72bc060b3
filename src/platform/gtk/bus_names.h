#pragma once
// Who is on the session bus.
#include <gio/gio.h>

namespace tandlet::platform::gtk {

// Whether some connection owns `name`; false when the bus cannot say.
bool name_has_owner(GDBusConnection* bus, const char* name);

}  // namespace tandlet::platform::gtk
