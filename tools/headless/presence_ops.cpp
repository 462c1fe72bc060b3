// Driver ops for the desktop's word on the user (away and back, screen lock, sleep) and for
// the buttons of posted notifications. Added beside the older ops, which answer as before.
//
//   presence {change, inactiveSeconds?}  change: "away" (idle past the threshold), "back"
//       (input again), "lock", "unlock", "sleep", "wake"; inactiveSeconds (default 0): how long
//       the user had given no input by then. Result {delivered}: false when nothing watched.
//   presenceWatch  Result {watching, idleSeconds}: whether the program watches the user now,
//       and after how many idle seconds it hears "away" (null while it does not watch).
//   notificationActions  Result [[{id, label}, ...], ...]: the buttons of each posted
//       notification, in the order of the `notifications` op's `posted`.
//   notificationAction {index, action}  the user picks a button of posted notification
//       `index`. Result null.
#include <fmt/format.h>

#include "driver.h"
#include "whole_number.h"

namespace tandlet::headless {

namespace {

using platform::PresenceSignal;

Result<PresenceSignal> signal_named(const std::string& change) {
    static const std::pair<const char*, PresenceSignal> names[] = {
        {"away", PresenceSignal::Idle},      {"back", PresenceSignal::Active},
        {"lock", PresenceSignal::Locked},    {"unlock", PresenceSignal::Unlocked},
        {"sleep", PresenceSignal::Sleeping}, {"wake", PresenceSignal::Woke},
    };
    for (const auto& [name, signal] : names)
        if (change == name) return signal;
    return fail(ErrorKind::InvalidArgument,
                fmt::format("field `change` must be \"away\", \"back\", \"lock\", \"unlock\", "
                            "\"sleep\" or \"wake\", not \"{}\"",
                            change));
}

}  // namespace

void register_presence_ops(Driver& driver) {
    driver.add_op("presence", [](Driver& d, const Json& r) -> Result<Json> {
        const std::string change = TRY(Driver::string_field(r, "change"));
        auto signal = TRY(signal_named(change));
        int64_t inactive_seconds = 0;
        if (const Json* given = find_field(r, "inactiveSeconds"))
            inactive_seconds = TRY(whole_number_field<uint32_t>(*given, "inactiveSeconds"));
        const bool delivered =
            d.app().headless_presence().report({signal, inactive_seconds * 1000});
        return Json{{"delivered", delivered}};
    });
    driver.add_op("presenceWatch", [](Driver& d, const Json&) -> Result<Json> {
        auto idle_ms = d.app().headless_presence().watching();
        Json j = Json::object();
        j["watching"] = idle_ms.has_value();
        j["idleSeconds"] = idle_ms ? Json(*idle_ms / 1000) : Json(nullptr);
        return j;
    });
    driver.add_op("notificationActions", [](Driver& d, const Json&) -> Result<Json> {
        Json all = Json::array();
        for (const auto& n : d.app().headless_notifier().posted()) {
            Json actions = Json::array();
            for (const auto& a : n.actions)
                actions.push_back(Json{{"id", a.id}, {"label", a.label}});
            all.push_back(std::move(actions));
        }
        return all;
    });
    driver.add_op("notificationAction", [](Driver& d, const Json& r) -> Result<Json> {
        const uint32_t n = TRY(Driver::integer_field<uint32_t>(r, "index"));
        const std::string action = TRY(Driver::string_field(r, "action"));
        TRY(d.app().headless_notifier().pick_action(n, action));
        return Json(nullptr);
    });
}

}  // namespace tandlet::headless
