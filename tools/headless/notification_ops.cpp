// Driver ops for the in-memory notifier: what was posted, and the system's permission answer.
#include <fmt/format.h>

#include "driver.h"

namespace tandlet::headless {

// One op reads what the notifier recorded, the other sets how it answers permission requests. Both
// go through the same notifier object owned by the application.
void register_notification_ops(Driver& driver) {
    driver.add_op("notifications", [](Driver& d, const Json&) -> Result<Json> {
        auto& notifier = d.app().headless_notifier();
        Json posted = Json::array();
        // The op removes nothing from the list itself; it copies title, body and sound of each
        // entry in the order the list gives them.
        for (const auto& n : notifier.posted())
            posted.push_back(Json{{"title", n.title}, {"body", n.body}, {"sound", n.sound}});
        Json result = Json::object();
        result["authorizationRequests"] = notifier.authorization_requests();
        result["posted"] = std::move(posted);
        return result;
    });
    driver.add_op("notificationPermission", [](Driver& d, const Json& r) -> Result<Json> {
        using platform::headless::Permission;
        // The match is exact, so "Granted" is refused. Every branch either assigns the permission
        // or returns, so it is always set when it is used below, and a refused answer leaves the
        // earlier setting in force.
        auto answer = TRY(Driver::string_field(r, "answer"));
        Permission permission;
        if (answer == "granted")
            permission = Permission::Granted;
        else if (answer == "denied")
            permission = Permission::Denied;
        else if (answer == "error")
            permission = Permission::Error;
        else
            return fail(
                ErrorKind::InvalidArgument,
                fmt::format(
                    "field `answer` must be \"granted\", \"denied\" or \"error\", not \"{}\"",
                    answer));
        d.app().headless_notifier().set_permission(permission);
        return Json(nullptr);
    });
}

}  // namespace tandlet::headless
