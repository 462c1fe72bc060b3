/*
 * Simulates the switch, the players and the sounds as plain values, each class guarding its own
 * with its own mutex. Calls that act on the desktop change those values and append to the shared
 * log before they release that mutex, so log order matches the order of changes within a class.
 * The log's mutex is taken last and nothing else is locked under it, which rules out a deadlock
 * between the classes. The setters replace state without logging, so arranging a scene leaves no
 * entries.
 */
#include "platform/headless/headless_quiet_desktop.h"

namespace tandlet::platform::headless {

void DesktopLog::add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<std::string> DesktopLog::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

Result<Json> HeadlessDoNotDisturb::current() {
    std::lock_guard lock(mutex_);
    if (switch_.fails) return fail("the Do Not Disturb switch did not answer");
    // A switch already on yields null, so the caller gets no state that would later turn it off.
    // Only an available switch that is off yields {"on": false}.
    if (!switch_.available || switch_.on) return Json(nullptr);
    Json restore_to = Json::object();
    restore_to["on"] = false;
    return restore_to;
}

void HeadlessDoNotDisturb::set_on(bool on) {
    // Repeats leave no trace: two turn_on calls in a row log a single "dnd on".
    if (switch_.on == on) return;
    switch_.on = on;
    log_.add(on ? "dnd on" : "dnd off");
}

Status HeadlessDoNotDisturb::turn_on(const Json&) {
    std::lock_guard lock(mutex_);
    if (switch_.fails) return fail("the Do Not Disturb switch did not answer");
    if (switch_.available) set_on(true);
    return {};
}

Status HeadlessDoNotDisturb::restore(const Json& restore_to) {
    std::lock_guard lock(mutex_);
    if (switch_.fails) return fail("the Do Not Disturb switch did not answer");
    // The type is checked before get<bool>(), which throws on a non-boolean. The null that
    // current() may answer is refused here too.
    if (!restore_to.is_object() || !restore_to.contains("on") || !restore_to["on"].is_boolean())
        return fail("nothing to restore in " + restore_to.dump());
    if (switch_.available) set_on(restore_to["on"].get<bool>());
    return {};
}

HeadlessDoNotDisturb::Switch HeadlessDoNotDisturb::state() const {
    std::lock_guard lock(mutex_);
    return switch_;
}

void HeadlessDoNotDisturb::set_state(const Switch& state) {
    std::lock_guard lock(mutex_);
    switch_ = state;
}

// The pointer leads into players_, so it is valid only under the caller's lock; set_players
// replaces the whole map.
Result<PlayerState*> HeadlessMediaPlayers::find(const std::string& player) {
    auto it = players_.find(player);
    if (it == players_.end()) return fail("The name " + player + " is not owned");
    if (it->second.fails) return fail(player + " answered with an error");
    return &it->second;
}

Result<std::vector<std::string>> HeadlessMediaPlayers::playing() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, state] : players_)
        if (state.status == "Playing") names.push_back(name);
    return names;
}

Result<std::string> HeadlessMediaPlayers::status(const std::string& player) {
    std::lock_guard lock(mutex_);
    return TRY(find(player))->status;
}

Status HeadlessMediaPlayers::pause(const std::string& player) {
    std::lock_guard lock(mutex_);
    auto* found = TRY(find(player));
    // A stopped player stays "Stopped", yet the request is logged all the same.
    if (found->status == "Playing") found->status = "Paused";
    log_.add("pause " + player);
    return {};
}

Status HeadlessMediaPlayers::play(const std::string& player) {
    std::lock_guard lock(mutex_);
    TRY(find(player))->status = "Playing";
    log_.add("play " + player);
    return {};
}

std::map<std::string, PlayerState> HeadlessMediaPlayers::players() const {
    std::lock_guard lock(mutex_);
    return players_;
}

void HeadlessMediaPlayers::set_players(std::map<std::string, PlayerState> players) {
    std::lock_guard lock(mutex_);
    players_ = std::move(players);
}

bool HeadlessEventSound::notifications_play_sounds() {
    std::lock_guard lock(mutex_);
    return server_plays_;
}

Status HeadlessEventSound::play(const std::string& sound) {
    std::lock_guard lock(mutex_);
    played_.push_back(sound);
    log_.add("sound " + sound);
    return {};
}

void HeadlessEventSound::set_notifications_play_sounds(bool plays) {
    std::lock_guard lock(mutex_);
    server_plays_ = plays;
}

std::vector<std::string> HeadlessEventSound::played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

}  // namespace tandlet::platform::headless
