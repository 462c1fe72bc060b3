#pragma once
// WebKit's web processes, which run the pages' script, start inside a bubblewrap sandbox:
// no network, no home folder, no session bus but what WebKit proxies. A machine where
// bubblewrap cannot make a sandbox (not installed, user namespaces switched off, a container
// that forbids them) would lose every page instead, since a web process whose sandbox fails
// to start dies; there the pages run unsandboxed and the program says so once.
#include <webkit2/webkit2.h>

#include <string>

#include "common/result.h"

namespace tandlet::platform::gtk {

// Whether a sandbox can start here: bwrap and xdg-dbus-proxy on the PATH, and bwrap able to
// run a program in new namespaces. The error says why not.
Status page_sandbox_can_start();

// Turns the sandbox on for a context before its first web view exists, or reports on
// standard error why the pages run without it. Returns whether it is on.
bool enable_page_sandbox(WebKitWebContext* context);

}  // namespace tandlet::platform::gtk
