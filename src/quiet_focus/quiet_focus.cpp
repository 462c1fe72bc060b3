/*
 * Turns timer snapshots and preference changes into work on the Do Not Disturb switch and the
 * media players. The callers' side only updates two remembered values under mutex_ and queues a
 * background task; the task then does the slow desktop calls under desktop_mutex_. The two locks
 * are never held together, so a slow desktop call does not hold up a timer change. The value the
 * switch must return to lives both in memory, for this run, and in a small file, for the next one.
 */
#include "quiet_focus/quiet_focus.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/atomic_file.h"
#include "common/diagnostics.h"
#include "common/file_io.h"
#include "common/json_reader.h"
#include "common/private_paths.h"

namespace tandlet::quiet_focus {

namespace {

constexpr const char* kRestoreTo = "restoreTo";

// What a run wrote before it turned the switch; nothing when there is no such file or it
// holds nothing usable.
std::optional<Json> read_restore_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto value = read_json(text);
    // Text that does not parse, a value that is not an object and an object without the key all
    // count as no file.
    if (!value || !value->is_object() || !value->contains(kRestoreTo)) return std::nullopt;
    return (*value)[kRestoreTo];
}

Status write_restore_file(const std::filesystem::path& path, const Json& restore_to) {
    if (std::error_code ec = create_private_directories(path.parent_path()))
        return fail(ec.message());
    Json content = Json::object();
    content[kRestoreTo] = restore_to;
    const std::string text = content.dump() + "\n";
    auto failure =
        replace_file({.target = path, .temporary = {}, .mode = std::nullopt, .write = [&](int fd) {
                          return write_all(fd, text);
                      }});
    if (failure) return fail(failure->cause.text);
    return {};
}

}  // namespace

// A paused focus period counts as not running: with is_running and is_paused both true the answer
// is false, so pausing puts the switch back.
bool focus_running(const timer::TimerSnapshot& snapshot) {
    return snapshot.phase == timer::TimerPhase::Focus && snapshot.is_running && !snapshot.is_paused;
}

// Called directly, not through the queue: queued tasks look the state up in the app and do nothing
// once it is gone.
QuietFocusState::~QuietFocusState() {
    restore_desktop();
}

// Nothing when the app has no state directory; quiet_desktop then leaves the switch alone.
std::optional<std::filesystem::path> QuietFocusState::restore_file() const {
    auto dir = app_.state_dir();
    if (!dir) return std::nullopt;
    return *dir / kRestoreFileName;
}

void QuietFocusState::start() {
    {
        std::lock_guard lock(desktop_mutex_);
        if (auto path = restore_file()) {
            if (auto restore_to = read_restore_file(*path)) {
                // The last run ended without putting the switch back.
                if (Status restored = app_.do_not_disturb().restore(*restore_to); !restored)
                    report_failure("quiet focus: Do Not Disturb could not be put back",
                                   restored.error());
            }
            // Removed whether or not the restore worked, so a leftover file gets one attempt here.
            // The error_code overload keeps a file that does not exist from throwing.
            std::error_code ignored;
            std::filesystem::remove(*path, ignored);
        }
    }
    auto loaded = read_preferences(app_);
    if (!loaded) report_failure("failed to load quiet focus preferences", loaded.error());
    std::lock_guard lock(mutex_);
    // After a failed load the defaults of the struct stay in force.
    if (loaded) preferences_ = *loaded;
}

Preferences QuietFocusState::preferences() const {
    std::lock_guard lock(mutex_);
    return preferences_;
}

void QuietFocusState::preferences_changed(const Preferences& preferences) {
    bool quiet = false;
    {
        std::lock_guard lock(mutex_);
        preferences_ = preferences;
        // Decided under the lock so that the choice and the timer flag belong together. Saving
        // quietFocus as true during a break gives false here, and the queued restore then finds
        // nothing to put back.
        quiet = preferences.quiet_focus && focus_running_;
    }
    platform::App& app = app_;
    // The task captures the app and not this, since the state may be gone by the time it runs.
    app.run_in_background([&app, quiet] {
        if (QuietFocusState* state = app.state<QuietFocusState>())
            quiet ? state->quiet_desktop() : state->restore_desktop();
    });
}

void QuietFocusState::timer_changed(const timer::TimerSnapshot& after) {
    const bool running = focus_running(after);
    bool quiet = false;
    {
        std::lock_guard lock(mutex_);
        // Only a flip of the flag queues work. Snapshots of a focus period that keeps counting
        // down compare true with true and end here; pausing it compares false with true and goes
        // on.
        if (running == focus_running_) return;
        focus_running_ = running;
        quiet = preferences_.quiet_focus;
    }
    platform::App& app = app_;
    // Restoring is asked for whatever the preference says now: the switch may have been
    // turned on under an earlier choice.
    app.run_in_background([&app, running, quiet] {
        QuietFocusState* state = app.state<QuietFocusState>();
        if (!state) return;
        if (running) {
            // Not tied to the pause_music preference: players paused under an earlier choice are
            // still resumed. Continuing a paused focus period passes here too.
            state->resume_music();
            if (quiet) state->quiet_desktop();
        } else {
            state->restore_desktop();
        }
    });
}

void QuietFocusState::quiet_desktop() {
    std::lock_guard lock(desktop_mutex_);
    // Already on through us. Reading the switch again would replace the user's value with the one
    // we set ourselves.
    if (restore_to_) return;
    auto current = app_.do_not_disturb().current();
    if (!current) {
        report_failure("quiet focus: Do Not Disturb could not be read", current.error());
        return;
    }
    if (current->is_null()) return;  // no switch here, or it is on already
    auto path = restore_file();
    // Without a place for the restore file the switch is not turned, as a run that died could not
    // be undone.
    if (!path) return;
    // Written first: a run that dies from here on is undone at the next start.
    if (Status written = write_restore_file(*path, *current); !written) {
        report_failure("quiet focus: what to put back could not be written", written.error());
        return;
    }
    // Set before the switch is turned, so restore_desktop puts the value back even when turn_on
    // reports a failure.
    restore_to_ = *current;
    if (Status on = app_.do_not_disturb().turn_on(*current); !on)
        report_failure("quiet focus: Do Not Disturb could not be turned on", on.error());
}

void QuietFocusState::restore_desktop() {
    std::lock_guard lock(desktop_mutex_);
    if (!restore_to_) return;
    Status restored = app_.do_not_disturb().restore(*restore_to_);
    // Cleared before the result is looked at: this run tries once, and a later quiet_desktop
    // starts by reading the switch afresh.
    restore_to_.reset();
    if (!restored) {
        // The file stays, so the next start tries again.
        report_failure("quiet focus: Do Not Disturb could not be put back", restored.error());
        return;
    }
    if (auto path = restore_file()) {
        std::error_code ignored;
        std::filesystem::remove(*path, ignored);
    }
}

void QuietFocusState::pause_music_for_break() {
    // The preference is read, and its lock released, before desktop_mutex_ is taken; that keeps
    // the two locks from nesting.
    if (!preferences().pause_music) return;
    std::lock_guard lock(desktop_mutex_);
    auto playing = app_.media_players().playing();
    if (!playing) {
        report_failure("music: the media players could not be listed", playing.error());
        return;
    }
    for (const std::string& player : *playing) {
        // A player that vanished or refuses is left as it is; the others still pause.
        if (Status paused = app_.media_players().pause(player); !paused) {
            report_failure("music: " + player + " could not be paused", paused.error());
            continue;
        }
        // The list outlives this call until resume_music empties it, so a player paused in two
        // breaks without a resume between them is still listed once.
        if (std::find(paused_players_.begin(), paused_players_.end(), player) ==
            paused_players_.end())
            paused_players_.push_back(player);
    }
}

void QuietFocusState::resume_music() {
    std::lock_guard lock(desktop_mutex_);
    std::vector<std::string> players;
    // Emptied up front: each player gets one attempt, whether it is resumed, skipped or fails.
    players.swap(paused_players_);
    for (const std::string& player : players) {
        // Only a player that still waits where we left it: one the user stopped, started
        // again or closed meanwhile is theirs now.
        auto status = app_.media_players().status(player);
        if (!status || *status != "Paused") continue;
        if (Status played = app_.media_players().play(player); !played)
            report_failure("music: " + player + " could not be resumed", played.error());
    }
}

void QuietFocusState::chime_if_unheard(const std::string& sound) {
    if (!preferences().play_sounds) return;
    // With play_sounds on, the chime still stays silent when the server plays the notification's
    // sound, so the user does not hear two.
    if (app_.event_sound().notifications_play_sounds()) return;
    if (Status played = app_.event_sound().play(sound); !played)
        report_failure("the phase-end sound could not be played", played.error());
}

}  // namespace tandlet::quiet_focus
