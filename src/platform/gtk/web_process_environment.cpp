#include "platform/gtk/web_process_environment.h"

#include <glib.h>

namespace tandlet::platform::gtk {

void prepare_web_process_environment() {
    // The pages run little script, mostly while a window is shown: JavaScriptCore's compilers
    // would keep about 9 MB of the web process's memory for no speed anyone could notice.
    // A value the user set (to look into a problem) is kept.
    g_setenv("JSC_useJIT", "false", FALSE);
}

}  // namespace tandlet::platform::gtk
