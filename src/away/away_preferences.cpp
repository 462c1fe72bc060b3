/*
 * Reads and writes the two away preferences as extra keys of the settings file and offers them as
 * a get and a set command. The two key descriptions hold default and range, and both reading and
 * the checks in the set command go through them. A successful set also asks the away watch to look
 * again.
 */
#include "away/away_preferences.h"

#include "away/away_watch.h"
#include "settings/extra_keys.h"

namespace tandlet::away {

namespace {

// Built on the first call and then kept, so each use refers to the same description.
const settings::ExtraKey& pause_key() {
    static const settings::ExtraKey key =
        settings::bool_key(kPauseWhenAwayKey, kPauseWhenAwayDefault);
    return key;
}

const settings::ExtraKey& minutes_key() {
    static const settings::ExtraKey key =
        settings::count_key(kAwayMinutesKey, kAwayMinutesDefault, kAwayMinutesMin, kAwayMinutesMax);
    return key;
}

Json to_json(const AwayPreferences& p) {
    Json j = Json::object();
    j[kPauseWhenAwayKey] = p.pause_when_away;
    j[kAwayMinutesKey] = p.away_minutes;
    return j;
}

}  // namespace

Result<AwayPreferences> read_away_preferences(platform::App& app) {
    // A failed read of either key ends the function with that error; no half-filled pair is
    // returned.
    const bool pause = TRY(settings::read_bool_key(app, pause_key()));
    const int64_t minutes = TRY(settings::read_count_key(app, minutes_key()));
    return AwayPreferences{pause, minutes};
}

void register_away_preference_commands(command::CommandTable& table) {
    table.add("away_preferences_get", [](const command::CommandContext& ctx) -> Result<Json> {
        return to_json(TRY(read_away_preferences(ctx.app)));
    });
    table.add("away_preferences_set", [](const command::CommandContext& ctx) -> Result<Json> {
        // Arguments that are not an object count as having neither key and are refused below.
        const bool has_pause = ctx.args.is_object() && ctx.args.contains(kPauseWhenAwayKey);
        const bool has_minutes = ctx.args.is_object() && ctx.args.contains(kAwayMinutesKey);
        if (!has_pause && !has_minutes)
            return fail(ErrorKind::InvalidArgument,
                        "away_preferences_set needs pauseWhenAway or awayMinutes");
        // Both are checked before either is written, so a refused pair changes nothing.
        if (has_pause && !pause_key().valid(SortedJson(ctx.args[kPauseWhenAwayKey])))
            return fail(ErrorKind::InvalidArgument,
                        "invalid value for pauseWhenAway: " + ctx.args[kPauseWhenAwayKey].dump());
        // With the bounds 1 and 30, the values 0 and 31 are refused.
        if (has_minutes && !minutes_key().valid(SortedJson(ctx.args[kAwayMinutesKey])))
            return fail(ErrorKind::InvalidArgument,
                        "invalid value for awayMinutes: " + ctx.args[kAwayMinutesKey].dump());
        // A key that was not given is not written and keeps its stored value.
        if (has_pause)
            TRY(settings::write_extra_key(ctx.app, pause_key(),
                                          SortedJson(ctx.args[kPauseWhenAwayKey])));
        if (has_minutes)
            TRY(settings::write_extra_key(ctx.app, minutes_key(),
                                          SortedJson(ctx.args[kAwayMinutesKey])));
        // Read back rather than taken from the arguments, so the answer is complete even when one
        // key was given.
        const AwayPreferences prefs = TRY(read_away_preferences(ctx.app));
        // A watch that runs follows the new values at once.
        follow_timer_later(ctx.app);
        return to_json(prefs);
    });
}

}  // namespace tandlet::away
