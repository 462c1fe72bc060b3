// Driver ops for the simulated desktop around a quiet focus period:
//   doNotDisturb {available?, on?, fails?}   sets what is given of the switch (a desktop
//       without one, its state, a switch that answers errors); answers {available, on, fails}
//   mediaPlayers {players?: [{name, status?, fails?}]}   replaces the session's players
//       (status "Playing" unless given; a player that fails answers every call with an
//       error; one left out has vanished); answers [{name, status, fails}] by name
//   eventSound {serverPlaysSounds?}   whether the notification server plays sounds itself;
//       answers {serverPlaysSounds, played: [sound names Tandlet played itself]}
//   desktopLog   what happened on the desktop in order: "dnd on", "dnd off",
//       "notify <title>", "pause <player>", "play <player>", "sound <name>"
#include <fmt/format.h>

#include "driver.h"

namespace tandlet::headless {

namespace {

// An optional true-or-false field: nothing when absent, an error when of another type.
Result<std::optional<bool>> optional_bool(const Json& request, const char* key) {
    if (!request.contains(key)) return std::optional<bool>{};
    return std::optional<bool>{TRY(Driver::bool_field(request, key))};
}

Json switch_json(const platform::headless::HeadlessDoNotDisturb::Switch& s) {
    Json j = Json::object();
    j["available"] = s.available;
    j["on"] = s.on;
    j["fails"] = s.fails;
    return j;
}

Result<std::pair<std::string, platform::headless::PlayerState>> player_value(const Json& p) {
    if (!p.is_object()) return fail(ErrorKind::InvalidArgument, "a player must be an object");
    std::string name = TRY(Driver::string_field(p, "name"));
    platform::headless::PlayerState state;
    if (p.contains("status")) {
        std::string status = TRY(Driver::string_field(p, "status"));
        if (status != "Playing" && status != "Paused" && status != "Stopped")
            return fail(ErrorKind::InvalidArgument,
                        fmt::format("field `status` must be \"Playing\", \"Paused\" or "
                                    "\"Stopped\", not \"{}\"",
                                    status));
        state.status = std::move(status);
    }
    state.fails = TRY(optional_bool(p, "fails")).value_or(false);
    return std::pair{std::move(name), state};
}

}  // namespace

void register_quiet_desktop_ops(Driver& driver) {
    driver.add_op("doNotDisturb", [](Driver& d, const Json& r) -> Result<Json> {
        auto& dnd = d.app().headless_do_not_disturb();
        auto state = dnd.state();
        for (auto [key, field] :
             {std::pair{"available", &decltype(state)::available},
              std::pair{"on", &decltype(state)::on}, std::pair{"fails", &decltype(state)::fails}}) {
            const std::optional<bool> value = TRY(optional_bool(r, key));
            if (value) state.*field = *value;
        }
        dnd.set_state(state);
        return switch_json(state);
    });
    driver.add_op("mediaPlayers", [](Driver& d, const Json& r) -> Result<Json> {
        auto& media = d.app().headless_media_players();
        if (r.contains("players")) {
            const Json& list = r["players"];
            if (!list.is_array())
                return fail(ErrorKind::InvalidArgument, "field `players` must be an array");
            std::map<std::string, platform::headless::PlayerState> players;
            for (const Json& p : list) {
                auto [name, player] = TRY(player_value(p));
                players[name] = player;
            }
            media.set_players(std::move(players));
        }
        Json out = Json::array();
        for (const auto& [name, state] : media.players())
            out.push_back(Json{{"name", name}, {"status", state.status}, {"fails", state.fails}});
        return out;
    });
    driver.add_op("eventSound", [](Driver& d, const Json& r) -> Result<Json> {
        auto& sound = d.app().headless_event_sound();
        const std::optional<bool> plays = TRY(optional_bool(r, "serverPlaysSounds"));
        if (plays) sound.set_notifications_play_sounds(*plays);
        Json out = Json::object();
        out["serverPlaysSounds"] = sound.notifications_play_sounds();
        out["played"] = sound.played();
        return out;
    });
    driver.add_op("desktopLog", [](Driver& d, const Json&) -> Result<Json> {
        return Json(d.app().desktop_log()->entries());
    });
}

}  // namespace tandlet::headless
