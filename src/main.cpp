// The desktop program: no command-line options and no environment variables of its own.
#include "platform/gtk/run.h"

int main() {
    return tandlet::platform::gtk::run();
}
