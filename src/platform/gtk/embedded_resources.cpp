/*
 * A plain static flag, set before the two C-linkage registrars run, makes repeat calls return
 * early without any locking.
 */
#include "platform/gtk/embedded_resources.h"

extern "C" {
void tandlet_pages_register_resource(void);
void tandlet_icons_register_resource(void);
}

namespace tandlet::platform::gtk {

void register_embedded_resources() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    tandlet_pages_register_resource();
    tandlet_icons_register_resource();
}

}  // namespace tandlet::platform::gtk
