/*
 * Lists the names on the session bus, keeps those with the MPRIS prefix and asks each for its
 * PlaybackStatus; pausing and playing send one method call to a named player. Nothing is
 * remembered between calls, so a player may have gone by the time it is addressed.
 */
#include "platform/gtk/mpris_players.h"

#include <gio/gio.h>

#include "platform/gtk/session_bus_calls.h"

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kPlayerPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// The prefix test keeps these calls from reaching a bus name that is not a player.
Status call_player(const std::string& player, const char* method) {
    // A player that has gone answers with an error, which is the answer.
    if (player.rfind(kMprisPrefix, 0) != 0) return fail(player + " is not a media player");
    TRY(call_on_session_bus(player.c_str(), kPlayerPath, kPlayerInterface, method, nullptr,
                            nullptr));
    return {};
}

}  // namespace

// Failing to list the names fails the whole call, while a failing player is merely left out.
Result<std::vector<std::string>> MprisPlayers::playing() {
    auto names = TRY(call_on_session_bus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "ListNames", nullptr, "(as)"));
    std::vector<std::string> out;
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(names.get(), "(as)", &iter);
    const char* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name)) {
        // rfind from position 0 matches only at the start, so "org.freedesktop.DBus" is skipped.
        // The name is borrowed from the list and copied when added to the result.
        if (std::string_view(name).rfind(kMprisPrefix, 0) != 0) continue;
        // One that does not answer is not counted as playing.
        if (auto s = status(name); s && *s == "Playing") out.emplace_back(name);
    }
    return out;
}

Result<std::string> MprisPlayers::status(const std::string& player) {
    if (player.rfind(kMprisPrefix, 0) != 0) return fail(player + " is not a media player");
    auto value =
        TRY(get_bus_property(player.c_str(), kPlayerPath, kPlayerInterface, "PlaybackStatus"));
    // A player may answer with any type, and g_variant_get_string needs a string.
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING))
        return fail(player + " answered a PlaybackStatus that is not a text");
    return std::string(g_variant_get_string(value.get(), nullptr));
}

Status MprisPlayers::pause(const std::string& player) {
    return call_player(player, "Pause");
}

Status MprisPlayers::play(const std::string& player) {
    return call_player(player, "Play");
}

}  // namespace tandlet::platform::gtk
