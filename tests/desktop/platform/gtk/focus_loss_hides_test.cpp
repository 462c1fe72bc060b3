// Hiding a window on focus loss, and the tray click that decides instead.
#include <gtest/gtest.h>

#include "bus_peer.h"
#include "platform/gtk/focus_loss_hides.h"

namespace tandlet::desktop_test {
namespace {

// The click rules must decide when a click on the panel also takes the popover's focus.
TEST(FocusLossHides, ATrayClickJustBeforeOrAfterAFocusLossDecidesInstead) {
    using platform::gtk::FocusLossHides;
    int hidden = 0;
    auto hide = [&] { ++hidden; };
    {
        // Focus loss, then the click: the waiting hide is void.
        FocusLossHides hides;
        hides.hide_later("popover", hide);
        EXPECT_TRUE(hides.waiting("popover"));
        hides.tray_clicked();
        EXPECT_FALSE(hides.waiting("popover"));
        // The click first: a focus loss right after asks for nothing.
        hides.hide_later("popover", hide);
        EXPECT_FALSE(hides.waiting("popover"));
    }
    {
        // No click: the window hides after the moment.
        FocusLossHides hides;
        hides.hide_later("popover", hide);
        ASSERT_TRUE(spin_for([&] { return hidden == 1; }));
        EXPECT_FALSE(hides.waiting("popover"));
        // Focused or shown again before the moment ends: it stays.
        hides.hide_later("popover", hide);
        hides.cancel("popover");
        EXPECT_FALSE(hides.waiting("popover"));
    }
    EXPECT_EQ(hidden, 1);
}

}  // namespace
}  // namespace tandlet::desktop_test
