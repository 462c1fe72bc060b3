/*
 * Checks which behaviour the pet takes from its mood and an optional timer snapshot, and how a
 * snapshot becomes countdown and tray text. Times are passed in, so nothing waits on a real clock.
 * choose_pet_behavior is judged by its return value and by what it writes back, because the stored
 * count and the eat window carry over to the next call. The table gives each row a new mood, while
 * the later tests reuse one mood, so the order of their calls matters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "pet/pet.h"

using namespace tandlet;
using namespace tandlet::pet;
using timer::TimerPhase;
using timer::TimerSnapshot;

namespace {

// Must stay above the largest offset subtracted below, 120'000, or the unsigned result would wrap
// to a far future time.
constexpr uint64_t kNow = 1'000'000'000;
// Distinct from a stored 0: with nothing stored, a first count of 7 is only recorded, while a step
// from 3 to 4 makes the pet eat.
constexpr uint32_t kUnset = kCompletedSessionsUnset;

TimerSnapshot snap(TimerPhase phase, uint32_t completed, bool running = false, bool paused = false,
                   uint32_t remaining = 1500) {
    TimerSnapshot s;
    s.phase = phase;
    s.completed_focus_sessions = completed;
    s.is_running = running;
    s.is_paused = paused;
    s.remaining_seconds = remaining;
    return s;
}

struct MoodCase {
    const char* name;
    // The end is exclusive: a window ending at kNow is already over at kNow.
    uint64_t happy_until;
    uint64_t eat_until;
    // 0 means never touched, so it gives Idle and not Sleep, although kNow - 0 is far beyond 90 s.
    uint64_t last_interaction;
    uint32_t stored_completed;
    std::optional<TimerSnapshot> snapshot;
    PetBehavior expected;
    // Stays 3 in the first row although the snapshot says 4: a happy window leaves the rise
    // unrecorded, for a later call to find.
    uint32_t stored_after;
    uint64_t eat_until_after;
};

// Each case starts from a mood as a freshly started program has it.
class PetBehaviorRule : public ::testing::Test {
  protected:
    PetMood mood;
};

TEST_F(PetBehaviorRule, ChoosesByMoodWindowsThenSnapshot) {
    // The count equals the stored 3, so rows using this snapshot can eat only through an open
    // window.
    const auto focus_running = snap(TimerPhase::Focus, 3, true);
    const MoodCase cases[] = {
        {"happy window wins over a rising count", kNow + 1, 0, 0, 3,
         snap(TimerPhase::ShortBreak, 4), PetBehavior::Happy, 3, 0},
        {"happy window ends at its instant", kNow, kNow + 1, 0, 3, focus_running, PetBehavior::Eat,
         3, kNow + 1},
        {"eat window", 0, kNow + 1399, 0, 3, focus_running, PetBehavior::Eat, 3, kNow + 1399},
        {"no snapshot, never touched", 0, 0, 0, kUnset, std::nullopt, PetBehavior::Idle, kUnset, 0},
        {"no snapshot, 90 s exactly", 0, 0, kNow - 90'000, kUnset, std::nullopt, PetBehavior::Idle,
         kUnset, 0},
        {"no snapshot, past 90 s", 0, 0, kNow - 90'001, kUnset, std::nullopt, PetBehavior::Sleep,
         kUnset, 0},
        {"interaction in the future", 0, 0, kNow + 5'000, kUnset, std::nullopt, PetBehavior::Idle,
         kUnset, 0},
        {"first snapshot is stored, never eaten", 0, 0, kNow, kUnset,
         snap(TimerPhase::ShortBreak, 7), PetBehavior::Happy, 7, 0},
        {"count rises: eat 1400 ms", 0, 0, kNow, 3, snap(TimerPhase::ShortBreak, 4),
         PetBehavior::Eat, 4, kNow + 1400},
        {"count rises in a long break", 0, 0, kNow, 3, snap(TimerPhase::LongBreak, 4),
         PetBehavior::Eat, 4, kNow + 1400},
        {"short break", 0, 0, kNow, 4, snap(TimerPhase::ShortBreak, 4), PetBehavior::Happy, 4, 0},
        {"long break", 0, 0, kNow, 4, snap(TimerPhase::LongBreak, 4), PetBehavior::Happy, 4, 0},
        {"focus running", 0, 0, kNow, 3, focus_running, PetBehavior::Walk, 3, 0},
        {"focus paused", 0, 0, kNow, 3, snap(TimerPhase::Focus, 3, true, true), PetBehavior::Idle,
         3, 0},
        {"focus waiting", 0, 0, kNow, 3, snap(TimerPhase::Focus, 3), PetBehavior::Idle, 3, 0},
        {"idle timer, recent start", 0, 0, kNow - 1'000, 0, snap(TimerPhase::Idle, 0),
         PetBehavior::Idle, 0, 0},
        {"idle timer dozes", 0, 0, kNow - 120'000, 0, snap(TimerPhase::Idle, 0), PetBehavior::Sleep,
         0, 0},
        // A reset brings the count down: follow it, do not eat.
        {"count falls after a reset", 0, 0, kNow, 4, snap(TimerPhase::Idle, 0), PetBehavior::Idle,
         0, 0},
    };
    for (const MoodCase& c : cases) {
        // Built anew for each row, since the call below changes it.
        PetMood m;
        m.happy_until_ms = c.happy_until;
        m.eat_until_ms = c.eat_until;
        m.last_interaction_ms = c.last_interaction;
        m.last_completed_focus_sessions = c.stored_completed;
        EXPECT_EQ(choose_pet_behavior(m, kNow, c.snapshot), c.expected) << c.name;
        EXPECT_EQ(m.last_completed_focus_sessions.load(), c.stored_after) << c.name;
        EXPECT_EQ(m.eat_until_ms.load(), c.eat_until_after) << c.name;
    }
}

TEST_F(PetBehaviorRule, EatsAgainAfterAResetBringsTheCountBackDown) {
    // The drop from 5 to 0 has to be stored; compared with 5, the later count of 1 would be no
    // rise.
    mood.last_completed_focus_sessions = 5;
    EXPECT_EQ(choose_pet_behavior(mood, kNow, snap(TimerPhase::Idle, 0)), PetBehavior::Idle);
    EXPECT_EQ(choose_pet_behavior(mood, kNow + 1, snap(TimerPhase::Focus, 0, true)),
              PetBehavior::Walk);
    // The first completed period after the reset feeds the pet again.
    EXPECT_EQ(choose_pet_behavior(mood, kNow + 2, snap(TimerPhase::ShortBreak, 1)),
              PetBehavior::Eat);
    EXPECT_EQ(mood.last_completed_focus_sessions.load(), 1u);
    // The window opened at kNow + 2 and lasts 1400 ms, so kNow + 1401 is its last millisecond. At
    // kNow + 1402 the unchanged count cannot reopen it, and the short break decides.
    EXPECT_EQ(choose_pet_behavior(mood, kNow + 1401, snap(TimerPhase::ShortBreak, 1)),
              PetBehavior::Eat);
    EXPECT_EQ(choose_pet_behavior(mood, kNow + 1402, snap(TimerPhase::ShortBreak, 1)),
              PetBehavior::Happy);
}

TEST_F(PetBehaviorRule, MoodWindowsSaturateAtTheEndOfTime) {
    // Only 100 ms are left before the maximum, so a plain late + 1400 would wrap to 1299 and the
    // window would be over at once.
    const uint64_t late = std::numeric_limits<uint64_t>::max() - 100;
    mood.last_completed_focus_sessions = 0;
    EXPECT_EQ(choose_pet_behavior(mood, late, snap(TimerPhase::ShortBreak, 1)), PetBehavior::Eat);
    EXPECT_EQ(mood.eat_until_ms.load(), std::numeric_limits<uint64_t>::max());
    mark_pet_clicked(mood, late);
    EXPECT_EQ(mood.happy_until_ms.load(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(mood.last_interaction_ms.load(), late);
}

TEST(PetCountdownText, MinutesAndSecondsWhileAPhaseIsShown) {
    struct Case {
        std::optional<TimerSnapshot> snapshot;
        std::optional<std::string> countdown;
        std::string title;
    };
    // Minutes are not carried into hours: 7200 s gives 120:00, and 299 s gives 04:59. A phase with
    // 0 s left still shows a countdown; the title is filled only when there is none.
    const Case cases[] = {
        {snap(TimerPhase::Focus, 0, true, false, 1500), "25:00", ""},
        {snap(TimerPhase::ShortBreak, 1, false, false, 299), "04:59", ""},
        {snap(TimerPhase::Focus, 0, true, false, 3600), "60:00", ""},
        {snap(TimerPhase::Focus, 0, true, false, 7200), "120:00", ""},
        {snap(TimerPhase::LongBreak, 4, true, true, 0), "00:00", ""},
        {snap(TimerPhase::Idle, 0, false, false, 1500), std::nullopt, "Tandlet"},
        {std::nullopt, std::nullopt, "Tandlet"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pet_countdown_text(c.snapshot), c.countdown);
        EXPECT_EQ(tray_pet_title(c.snapshot), c.title);
    }
}

}  // namespace
