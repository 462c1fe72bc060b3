// The desktop program; its command line is described by `tandlet --help`.
#include "app/desktop/run.h"

int main(int argc, char** argv) {
    return tandlet::app::desktop::run(argc, argv);
}
