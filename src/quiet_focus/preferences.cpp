/*
 * Keeps three on/off preferences in the settings file and serves them through a pair of commands.
 * One table ties each stored key to a struct field, so reading and writing loop over the same
 * entries. A write checks the whole request, stores the named keys one by one, reads all three
 * back and hands the result to the quiet focus state. Each key is read or written under its own
 * hold of the settings lock.
 */
#include "quiet_focus/preferences.h"

#include <algorithm>

#include <fmt/format.h>

#include "quiet_focus/quiet_focus.h"
#include "settings/extra_keys.h"

namespace tandlet::quiet_focus {

namespace {

struct KeyOf {
    // A reference, not a copy: the key must outlive the entry, which the statics in keys() ensure.
    const settings::ExtraKey& key;
    bool Preferences::*field;
};

const std::vector<KeyOf>& keys() {
    static const settings::ExtraKey quiet = settings::bool_key(kQuietFocusKey, false);
    static const settings::ExtraKey music = settings::bool_key(kPauseMusicKey, false);
    static const settings::ExtraKey sounds = settings::bool_key(kPlaySoundsKey, true);
    static const std::vector<KeyOf> all = {{quiet, &Preferences::quiet_focus},
                                           {music, &Preferences::pause_music},
                                           {sounds, &Preferences::play_sounds}};
    return all;
}

}  // namespace

Json to_json(const Preferences& preferences) {
    Json j = Json::object();
    j[kQuietFocusKey] = preferences.quiet_focus;
    j[kPauseMusicKey] = preferences.pause_music;
    j[kPlaySoundsKey] = preferences.play_sounds;
    return j;
}

Result<Preferences> read_preferences(platform::App& app) {
    Preferences preferences;
    for (const KeyOf& k : keys()) {
        // The first key that fails ends the read with its error; fields already filled are
        // dropped.
        preferences.*k.field = TRY(settings::read_bool_key(app, k.key));
    }
    return preferences;
}

Result<Preferences> write_preferences(platform::App& app, const Json& changes) {
    if (!changes.is_object())
        return fail(ErrorKind::InvalidArgument, "quiet focus preferences must be an object");
    // Every value is checked before the first is written: a bad one leaves the file alone.
    for (const auto& item : changes.items()) {
        // Named, not bound: a lambda cannot capture a structured binding everywhere.
        const std::string& name = item.key();
        const Json& value = item.value();
        const bool known = std::any_of(keys().begin(), keys().end(),
                                       [&](const KeyOf& k) { return name == k.key.name; });
        if (!known)
            return fail(ErrorKind::InvalidArgument,
                        fmt::format("unknown quiet focus preference {}", name));
        if (!value.is_boolean())
            return fail(ErrorKind::InvalidArgument,
                        fmt::format("invalid value for {}: {}", name, value.dump()));
    }
    for (const KeyOf& k : keys()) {
        auto it = changes.find(k.key.name);
        // With changes of {"pauseMusic": true} only that key is written; the other two are skipped
        // here.
        if (it == changes.end()) continue;
        TRY(settings::write_extra_key(app, k.key, it->get<bool>()));
    }
    // Read back because the request may name one key while the answer and the state need all
    // three.
    auto stored = read_preferences(app);
    if (!stored) return stored;
    // Reached only after the store and the read back succeeded; with no state registered, the file
    // alone changes.
    if (QuietFocusState* state = app.state<QuietFocusState>()) state->preferences_changed(*stored);
    return stored;
}

void register_quiet_focus_commands(command::CommandTable& table) {
    table.add("quiet_focus_get", [](const command::CommandContext& ctx) -> Result<Json> {
        return to_json(TRY(read_preferences(ctx.app)));
    });
    table.add("quiet_focus_set", [](const command::CommandContext& ctx) -> Result<Json> {
        return to_json(TRY(write_preferences(ctx.app, ctx.args)));
    });
}

}  // namespace tandlet::quiet_focus
