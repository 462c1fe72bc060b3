/*
 * Follows the timer and the user's presence, pauses a counting focus period when the user leaves
 * and offers to resume it on return. Timer events and preference changes arrive through
 * follow_timer_later, which queues one look on the main thread; that look starts, adjusts or stops
 * the presence watch. The watch reports to on_presence_change, which pauses the timer on leaving
 * and raises the notice on return. Both sides share AwayState, whose paused snapshot, back flag
 * and notice tell how far an away pause has got.
 */
#include "away/away_watch.h"

#include <algorithm>

#include "away/away_notification.h"
#include "away/away_preferences.h"
#include "common/diagnostics.h"
#include "timer/timer_service.h"

namespace tandlet::away {

namespace {

using platform::PresenceSignal;

constexpr const char* kTimerTick = "timer:tick";

// The phase and the two flags of a published snapshot, as one small number.
int timer_key(const Json& snapshot) {
    // A missing or non-boolean field counts as false.
    auto flag = [&](const char* key) {
        auto it = snapshot.find(key);
        return it != snapshot.end() && it->is_boolean() && it->get<bool>();
    };
    auto phase = snapshot.find("phase");
    int phase_number = 0;
    if (phase != snapshot.end() && phase->is_string())
        for (auto p : {timer::TimerPhase::Idle, timer::TimerPhase::Focus,
                       timer::TimerPhase::ShortBreak, timer::TimerPhase::LongBreak})
            if (*phase == timer::phase_name(p)) phase_number = int(p);
    // Multiplying by 4 keeps the two low bits free for the flags: a running phase numbered 1 gives
    // 1 * 4 + 2 = 6. The listener tests bit 2 to see whether the timer counts.
    return phase_number * 4 + (flag("isRunning") ? 2 : 0) + (flag("isPaused") ? 1 : 0);
}

bool away(const AwayState& s) {
    return s.idle || s.locked || s.asleep;
}

void forget_presence(AwayState& s) {
    s.idle = s.locked = s.asleep = false;
}

// The user did something with the timer that the away pause left: the line goes.
void end_away_pause(platform::App& app, AwayState& s) {
    s.paused.reset();
    s.back = false;
    // Emitted only if a line stood, and after the reset, so that the pages receive null minutes.
    if (s.notice_minutes) {
        s.notice_minutes.reset();
        (void)app.emit(kAwayNoticeEvent, away_notice_json(s));
    }
}

// Main thread: the timer and the preferences as they are now decide whether the watch runs.
void follow_timer(platform::App& app) {
    AwayState* s = app.state<AwayState>();
    timer::TimerState* timer_state = app.state<timer::TimerState>();
    if (!s || !timer_state) return;
    auto snapshot = timer::timer_get_state(*timer_state);
    if (!snapshot) return;
    // Any difference from the snapshot kept at the pause, such as a resume, means the timer has
    // moved on.
    if (s->paused && *snapshot != *s->paused) end_away_pause(app, *s);
    const bool focus_counting = snapshot->phase == timer::TimerPhase::Focus && snapshot->is_running;
    std::optional<int64_t> idle_after_ms;
    // After an away pause nothing counts, but the watch must go on to notice the return.
    if (focus_counting || (s->paused && !s->back)) {
        // If reading fails, the defaults apply: pausing on, after 3 minutes, which is 180,000 ms.
        AwayPreferences prefs;
        if (auto read = read_away_preferences(app); read)
            prefs = *read;
        else
            report_failure("failed to read the away preferences", read.error());
        if (prefs.pause_when_away)
            idle_after_ms = prefs.away_minutes * 60'000;
        else if (s->paused)
            end_away_pause(app, *s);
    }
    // An unchanged threshold leaves the running watch alone, so repeated looks do not restart it.
    if (idle_after_ms == s->watching_idle_ms) return;
    if (!idle_after_ms) {
        app.presence().stop();
        forget_presence(*s);
    } else {
        // A new watch starts with clear flags; one that only changes its threshold keeps what it
        // has learned.
        if (!s->watching_idle_ms) forget_presence(*s);
        app.presence().watch(*idle_after_ms, [&app](const platform::PresenceChange& change) {
            on_presence_change(app, change);
        });
    }
    s->watching_idle_ms = idle_after_ms;
}

void pause_for_away(platform::App& app, AwayState& s) {
    timer::TimerState* timer_state = app.state<timer::TimerState>();
    if (!timer_state) return;
    // Counted from the last activity, not from the signal: with a threshold of 3 minutes, about
    // 180 seconds are given back. Parts of a second are dropped.
    const int64_t counted_ms = std::max<int64_t>(0, app.monotonic_ms() - s.away_since_mono_ms);
    const auto seconds = uint32_t(std::min<int64_t>(counted_ms / 1000, UINT32_MAX));
    auto paused = timer::pause_focus_giving_back(app, *timer_state, seconds);
    if (!paused) return report_failure("the away pause failed", paused.error());
    if (!*paused) return;    // no focus period counts: nothing to pause
    // This must come before the assignment below, because it clears `paused`.
    end_away_pause(app, s);  // a line of an earlier pause goes with it
    s.paused = **paused;
    s.back = false;
    // A new number makes the button of an earlier pause's notification do nothing.
    ++s.pause_number;
}

void user_back(platform::App& app, AwayState& s) {
    s.back = true;
    const int64_t away_ms = std::max<int64_t>(0, app.wall_ms() - s.away_since_wall_ms);
    // Rounds to the nearest minute, but to at least 1: 12 min 29 s gives 12, 12 min 30 s gives 13,
    // and 10 s gives 1.
    s.notice_minutes = std::max<int64_t>(1, (away_ms + 30'000) / 60'000);
    (void)app.emit(kAwayNoticeEvent, away_notice_json(s));
    tell_user_back(app, *s.notice_minutes, [&app, number = s.pause_number] {
        AwayState* now = app.state<AwayState>();
        timer::TimerState* timer_state = app.state<timer::TimerState>();
        // A notification of an earlier pause, or one the user has answered otherwise.
        if (!now || !timer_state || now->pause_number != number || !now->paused) return;
        auto resumed = timer::mutate_and_emit(app, *timer_state,
                                              [](timer::TimerEngine& e) { return e.resume(); });
        if (!resumed) report_failure("resuming after the away pause failed", resumed.error());
    });
    // With `back` set and no focus period counting, this look stops the watch.
    follow_timer_later(app);
}

}  // namespace

void start_away_watch(platform::App& app) {
    // The timer publishes every change; the watch looks again whenever counting starts or
    // stops, and at every change while it does not count. Ticks of a counting period cost a
    // comparison. The listener may run under the timer's lock, so it only queues the look.
    app.add_listener(
        [&app](const std::string& name, const Json& payload, const platform::EventTarget&) {
            if (name != kTimerTick) return;
            AwayState* s = app.state<AwayState>();
            if (!s) return;
            const int key = timer_key(payload);
            const bool counting = (key & 2) != 0;
            // The exchange stores the key even when it returns here. The initial -1 equals no key,
            // so the first event leads to a look.
            if (s->seen_timer.exchange(key) == key && counting) return;
            follow_timer_later(app);
        });
    follow_timer_later(app);
}

void follow_timer_later(platform::App& app) {
    AwayState* s = app.state<AwayState>();
    // Requests made while a look is already queued are merged into it.
    if (!s || s->follow_queued.exchange(true)) return;
    app.run_on_main([&app] {
        AwayState* now = app.state<AwayState>();
        if (!now) return;
        // Cleared before the look, so a change that arrives during it queues another.
        now->follow_queued = false;
        follow_timer(app);
    });
}

void on_presence_change(platform::App& app, const platform::PresenceChange& change) {
    AwayState* s = app.state<AwayState>();
    // A signal delivered after the watch was stopped is ignored.
    if (!s || !s->watching_idle_ms) return;
    const bool was_away = away(*s);
    bool leaving = false;
    switch (change.signal) {
        case PresenceSignal::Idle:
            s->idle = leaving = true;
            break;
        case PresenceSignal::Active:
            s->idle = false;
            break;
        case PresenceSignal::Locked:
            s->locked = leaving = true;
            break;
        case PresenceSignal::Unlocked:
            s->locked = false;
            break;
        case PresenceSignal::Sleeping:
            s->asleep = leaving = true;
            break;
        case PresenceSignal::Woke:
            s->asleep = false;
            break;
    }
    if (leaving) {
        const int64_t inactive = std::max<int64_t>(0, change.inactive_ms);
        const int64_t mono = app.monotonic_ms() - inactive;
        const int64_t wall = app.wall_ms() - inactive;
        // A second leaving signal must not move the start forward: idle reported at 280,000 ms
        // after 180,000 ms inactive gives 100,000, and a lock at 300,000 with 0 inactive keeps it.
        s->away_since_mono_ms = was_away ? std::min(s->away_since_mono_ms, mono) : mono;
        s->away_since_wall_ms = was_away ? std::min(s->away_since_wall_ms, wall) : wall;
        pause_for_away(app, *s);
    } else if (was_away && !away(*s) && s->paused && !s->back) {
        // Reached only when the last of the three flags falls: unlocking while still marked idle
        // is not yet a return.
        user_back(app, *s);
    }
}

Json away_notice_json(const AwayState& state) {
    Json j = Json::object();
    j["minutes"] = state.notice_minutes ? Json(*state.notice_minutes) : Json(nullptr);
    return j;
}

void register_away_notice_commands(command::CommandTable& table) {
    table.add("away_notice_get", [](const command::CommandContext& ctx) -> Result<Json> {
        return away_notice_json(*TRY(ctx.state<AwayState>()));
    });
}

}  // namespace tandlet::away
