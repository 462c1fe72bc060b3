/*
 * Carries out the platform operations a page asks for by name, such as sending an event, reading
 * its window's geometry or opening a link. The window must first be granted the operation; then
 * its handler is looked up in the fixed built-in table and, failing that, among those added at run
 * time. The added ones live in managed state behind a mutex, which registration and lookup both
 * take. Sending an event and opening a link check their arguments before the platform is called.
 */
#include "app/facilities.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <string_view>

#include <fmt/format.h>

#include "app/window_table.h"
#include "common/identity.h"

namespace tandlet::app {

namespace {

// Events only the back end publishes: a page that sent one could pass off a tick, a phase
// change, a settings change or an away pause as real to every page and to what watches the
// timer.
constexpr std::array<std::string_view, 9> kBackEndEvents = {
    "timer:tick",         "timer:phase-changed", "settings:changed",
    "appearance:changed", "notch:unavailable",   "update:check",
    "update:dismissed",   "updater:progress",    "away:notice",
};

// Success lets the emitting handler go on; a refusal goes back to the page through its TRY before
// anything is sent. The match is on the exact name, so a new event that pages must not publish has
// to be added to the list above.
Status publishable_by_page(const std::string& facility, const std::string& event) {
    if (std::find(kBackEndEvents.begin(), kBackEndEvents.end(), event) == kBackEndEvents.end())
        return {};
    return fail(
        ErrorKind::Refused,
        fmt::format("{} of {} not allowed: only the back end publishes it", facility, event));
}

// Only these schemes leave the application through the system's URL handler.
bool openable_url(const std::string& url) {
    for (std::string_view scheme : {"http://", "https://", "mailto:", "tel:"}) {
        if (url.size() > scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), url.begin(),
                       [](char a, char b) { return a == std::tolower((unsigned char)b); }))
            return true;
    }
    return false;
}

Json position_json(platform::PhysicalPosition p) {
    return Json{{"x", p.x}, {"y", p.y}};
}
Json size_json(platform::PhysicalSize s) {
    return Json{{"width", s.width}, {"height", s.height}};
}

command::CommandTable built_in_facilities() {
    command::CommandTable t;
    t.add("event:emit", [](const command::CommandContext& ctx) -> Result<Json> {
        auto event = TRY(ctx.string_arg("event"));
        TRY(publishable_by_page(ctx.command, event));
        // A page may leave the payload out; the event is then sent with null.
        Json payload = ctx.args.is_object() ? ctx.args.value("payload", Json(nullptr)) : Json();
        return command::null_reply(ctx.app.emit(event, payload));
    });
    t.add("event:emit_to", [](const command::CommandContext& ctx) -> Result<Json> {
        auto target = TRY(ctx.string_arg("target"));
        auto event = TRY(ctx.string_arg("event"));
        TRY(publishable_by_page(ctx.command, event));
        Json payload = ctx.args.value("payload", Json(nullptr));
        return command::null_reply(ctx.app.emit(event, payload, target));
    });
    // Which events a page is sent is the desktop bridge's business; here they are only
    // checked, and a back end that sends every event to every page has nothing to record.
    for (const char* name : {"event:listen", "event:unlisten"}) {
        t.add(name, [](const command::CommandContext& ctx) -> Result<Json> {
            TRY(ctx.string_arg("event"));
            return Json(nullptr);
        });
    }
    t.add("app:version",
          [](const command::CommandContext&) -> Result<Json> { return identity::kVersion; });
    t.add("app:name",
          [](const command::CommandContext&) -> Result<Json> { return identity::kName; });
    t.add("window:start_dragging", [](const command::CommandContext& ctx) -> Result<Json> {
        // The window facilities act on the window that made the request, so a page cannot name
        // another window in its arguments.
        return command::null_reply(ctx.app.start_dragging(ctx.window));
    });
    t.add("window:inner_position", [](const command::CommandContext& ctx) -> Result<Json> {
        auto p = TRY(ctx.app.inner_position(ctx.window));
        return position_json(p);
    });
    t.add("window:inner_size", [](const command::CommandContext& ctx) -> Result<Json> {
        auto s = TRY(ctx.app.inner_size(ctx.window));
        return size_json(s);
    });
    t.add("window:scale_factor", [](const command::CommandContext& ctx) -> Result<Json> {
        auto s = TRY(ctx.app.scale_factor(ctx.window));
        return s;
    });
    t.add("autostart:is_enabled", [](const command::CommandContext& ctx) -> Result<Json> {
        auto enabled = TRY(ctx.app.autostart().is_enabled());
        return enabled;
    });
    t.add("autostart:enable", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(ctx.app.autostart().enable());
    });
    t.add("autostart:disable", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(ctx.app.autostart().disable());
    });
    t.add("opener:open_url", [](const command::CommandContext& ctx) -> Result<Json> {
        auto url = TRY(ctx.string_arg("url"));
        if (!openable_url(url))
            return fail(ErrorKind::Refused,
                        fmt::format("Refusing to open {}: only web, mail and telephone links "
                                    "are opened",
                                    url));
        return command::null_reply(ctx.app.open_url(url));
    });
    t.add("process:restart", [](const command::CommandContext& ctx) -> Result<Json> {
        ctx.app.restart();
        return Json(nullptr);
    });
    return t;
}

// Managed state: the facilities an application added to the built-in ones.
struct AddedFacilities {
    // Guards the table below: taken both to add a facility and to look one up.
    std::mutex mutex;
    command::CommandTable table;
};

}  // namespace

void register_facility(platform::App& app, const std::string& name,
                       command::CommandHandler handler) {
    // The state is created with the first added facility. Until then invoke_facility finds no such
    // state and has only the built-in table to search.
    if (!app.state<AddedFacilities>()) app.manage(std::make_shared<AddedFacilities>());
    AddedFacilities& added = app.required_state<AddedFacilities>();
    std::lock_guard lock(added.mutex);
    added.table.add(name, std::move(handler));
}

Result<Json> invoke_facility(platform::App& app, const std::string& window, const std::string& name,
                             const Json& args) {
    // Checked before the lookup, so a window without the grant gets the same refusal whether or
    // not the facility exists.
    if (!facility_granted(window, name))
        return fail(ErrorKind::Refused,
                    fmt::format("{} not allowed: the window's capability does not grant it", name));
    static const command::CommandTable built_in = built_in_facilities();
    // Holds a copy rather than a pointer into a table: the handler runs after the lock below is
    // released, so a slow one does not hold up registration, one that registers a facility itself
    // does not block on the mutex, and a later change to the table cannot take it away.
    command::CommandHandler handler;
    // A built-in facility wins over an added one of the same name. This table does not change once
    // built, so it is read without a lock.
    if (const command::CommandHandler* found = built_in.find(name)) {
        handler = *found;
    } else if (auto* added = app.state<AddedFacilities>()) {
        std::lock_guard lock(added->mutex);
        if (const command::CommandHandler* own = added->table.find(name)) handler = *own;
    }
    if (!handler)
        return fail(ErrorKind::NotFound, fmt::format("{} is not available in this build", name));
    command::CommandContext ctx(app, window, name, args);
    return handler(ctx);
}

}  // namespace tandlet::app
