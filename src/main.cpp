// The desktop program; its command line is described by `tandlet --help`.
#include "platform/gtk/run.h"

int main(int argc, char** argv) {
    return tandlet::platform::gtk::run(argc, argv);
}
