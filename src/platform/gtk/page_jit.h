#pragma once
// The pages' script runs in JavaScriptCore's interpreter, without its JIT compilers: the pages
// are small, spend their life waiting for events, and open as fast either way, while the
// compilers' code, memory and threads cost the running program about 10 MB. WebKit's
// processes read JavaScriptCore's options from the environment they inherit.
#include <vector>

namespace tandlet::platform::gtk {

inline constexpr const char* kJitSwitch = "JSC_useJIT";

// Call first in the process, before any thread starts. Turns the JIT off for every process
// WebKit starts later, unless the user's environment already says otherwise; returns whether
// it set the switch, so that programs this one starts get the user's environment back.
bool pages_without_jit();

// The environment for a program this one starts: `environment` less the switch when this
// program set it. The entries are borrowed; the list ends with a null entry, as exec wants.
std::vector<char*> environment_for_programs(char** environment, bool own_switch);

}  // namespace tandlet::platform::gtk
