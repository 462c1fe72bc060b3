#pragma once
// The desktop program: reads its command line, answers what needs no running instance (help,
// version, status, watch, history export) in this process, and otherwise runs the
// GtkApplication, which starts the application or hands the request to the one running.
// Returns only to end the process, with its exit status.
namespace tandlet::platform::gtk {

int run(int argc, char** argv);

}  // namespace tandlet::platform::gtk
