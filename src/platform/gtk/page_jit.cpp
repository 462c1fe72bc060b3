/*
 * Switches JavaScriptCore's JIT off through the process environment, and filters that switch out
 * of the environment handed on to other programs.
 */
#include "platform/gtk/page_jit.h"

#include <glib.h>

#include <string>
#include <string_view>

namespace tandlet::platform::gtk {

bool pages_without_jit() {
    if (g_getenv(kJitSwitch)) return false;
    g_setenv(kJitSwitch, "false", TRUE);
    return true;
}

std::vector<char*> environment_for_programs(char** environment, bool own_switch) {
    // The equals sign keeps a longer name, such as JSC_useJITx=1, from matching.
    const std::string prefix = std::string(kJitSwitch) + "=";
    std::vector<char*> kept;
    for (char** entry = environment; entry && *entry; ++entry)
        if (!own_switch || !std::string_view(*entry).starts_with(prefix)) kept.push_back(*entry);
    kept.push_back(nullptr);
    return kept;
}

}  // namespace tandlet::platform::gtk
