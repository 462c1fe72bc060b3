/*
 * The function under test compares a new snapshot with the remembered one, returning and storing
 * it only if they differ. One `last` is carried through all the steps, so each expectation depends
 * on the calls before it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "appearance/appearance.h"

using namespace tandlet;
using tandlet::appearance::AppearanceSnapshot;
using tandlet::appearance::SystemAccentColor;

namespace {

TEST(AppearanceSnapshot, TakeChangedRemembersOnlyChanges) {
    AppearanceSnapshot blue{SystemAccentColor::from_components(0, 0.478, 1, 1)};
    AppearanceSnapshot red{SystemAccentColor::from_components(1, 0, 0, 1)};
    std::optional<AppearanceSnapshot> last;

    EXPECT_EQ(appearance::take_changed_appearance_snapshot(last, blue), blue)
        << "nothing remembered";
    EXPECT_EQ(last, blue);
    // Blue is already remembered, so the repeat reports nothing and must leave `last` as it is.
    EXPECT_EQ(appearance::take_changed_appearance_snapshot(last, blue), std::nullopt);
    EXPECT_EQ(last, blue);
    EXPECT_EQ(appearance::take_changed_appearance_snapshot(last, red), red);
    EXPECT_EQ(last, red);

    // Equality covers every field: a different alpha alone is a change.
    AppearanceSnapshot faded{SystemAccentColor::from_components(1, 0, 0, 0.5)};
    // Alpha 0.5 becomes 128 against the remembered 255, while red, green and blue are equal.
    EXPECT_EQ(appearance::take_changed_appearance_snapshot(last, faded), faded);
}

}  // namespace
