// The main of the desktop suites that need GTK but no application: GoogleTest's own, with
// the display opened first.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    return RUN_ALL_TESTS();
}
