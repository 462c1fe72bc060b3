#pragma once
// The GResource bundles compiled into the program: the pages and the icons.
namespace tandlet::platform::gtk {

// Registers both bundles once; later calls do nothing. Main thread.
void register_embedded_resources();

}  // namespace tandlet::platform::gtk
