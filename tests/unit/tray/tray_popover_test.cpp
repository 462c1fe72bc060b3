/*
 * Checks three timing rules of the tray popover: the click debounce, keeping a visible popover
 * open after a recent near click, and the grace period after a show in which focus loss is
 * disregarded. Each test builds its own record, fills it directly or through an accepted click,
 * and passes the current time in as a number, so nothing sleeps. A poisoned record turns the
 * debounce off, and makes both show rules answer false.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tray/tray_popover.h"

using namespace tandlet;
using tray::PopoverShow;
using tray::PopoverShowRecord;
using tray::TrayClickRecord;

namespace {

// A holder that ends abnormally leaves its record poisoned for good.
template <class Record>
void poison(Record& record) {
    // The guard has to be alive when the exception leaves the block: its destruction during
    // unwinding is what poisons the record. Catching the exception here lets the test go on with
    // the poisoned record.
    try {
        auto guard = record.lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(record.is_poisoned());
}

TEST(TrayClickDebounce, IgnoresClicksUnder150MsAfterTheLastAcceptedOne) {
    TrayClickRecord record;
    EXPECT_TRUE(tray::accept_tray_click(record, 10'000));
    EXPECT_FALSE(tray::accept_tray_click(record, 10'100));
    // The ignored click did not move the reference: 150 ms after the accepted one passes.
    EXPECT_FALSE(tray::accept_tray_click(record, 10'149));
    // 10'150 - 10'000 is exactly 150, so the limit itself is already accepted. This click becomes
    // the new reference, and 10'350 lies 200 ms after it.
    EXPECT_TRUE(tray::accept_tray_click(record, 10'150));
    EXPECT_TRUE(tray::accept_tray_click(record, 10'350));
}

TEST(TrayClickDebounce, PoisonedRecordLetsEveryClickThrough) {
    TrayClickRecord record;
    poison(record);
    EXPECT_TRUE(tray::accept_tray_click(record, 10'000));
    EXPECT_TRUE(tray::accept_tray_click(record, 10'001));
}

TEST(PopoverKeepOpenRule, RecentNearClickKeepsTheVisiblePopoverOpen) {
    struct Case {
        int64_t after_ms;
        double dx, dy;
        bool keeps_open;
    };
    // The limits are tested from both sides: 1999 ms keeps but 2000 ms closes, 128 keeps but 129
    // closes. The point 128 off on both axes is about 181 away in a straight line and still keeps,
    // so each axis is measured on its own.
    const Case cases[] = {
        {1500, 20, 0, true},    {2500, 20, 0, false},    {1000, 200, 0, false},
        {1000, 0, -200, false}, {1999, 128, -128, true}, {2000, 0, 0, false},
        {0, 129, 0, false},
    };
    for (const auto& c : cases) {
        PopoverShowRecord record;
        **record.lock() = PopoverShow{500, 10, 50'000};
        EXPECT_EQ(tray::keeps_popover_open(record, {500 + c.dx, 10 + c.dy}, 50'000 + c.after_ms),
                  c.keeps_open)
            << c.after_ms << " ms, " << c.dx << ", " << c.dy;
    }
}

TEST(PopoverKeepOpenRule, EmptyOrPoisonedRecordCloses) {
    PopoverShowRecord empty;
    EXPECT_FALSE(tray::keeps_popover_open(empty, {0, 0}, 1));
    PopoverShowRecord poisoned;
    **poisoned.lock() = PopoverShow{0, 0, 0};
    // The record is filled first, so the refusal comes from the poison and not from a missing
    // show.
    poison(poisoned);
    EXPECT_FALSE(tray::keeps_popover_open(poisoned, {0, 0}, 1));
}

TEST(PopoverFocusLossGrace, OnlyAShowUnder250MsOldIsProtected) {
    PopoverShowRecord record;
    EXPECT_FALSE(tray::shown_within_focus_loss_grace(record, 1'000));
    **record.lock() = PopoverShow{0, 0, 1'000};
    EXPECT_TRUE(tray::shown_within_focus_loss_grace(record, 1'100));
    EXPECT_TRUE(tray::shown_within_focus_loss_grace(record, 1'249));
    EXPECT_FALSE(tray::shown_within_focus_loss_grace(record, 1'250));
    EXPECT_FALSE(tray::shown_within_focus_loss_grace(record, 1'300));
    // The same time, 1'100, was accepted above, so only the poison can change the answer.
    poison(record);
    EXPECT_FALSE(tray::shown_within_focus_loss_grace(record, 1'100));
}

}  // namespace
