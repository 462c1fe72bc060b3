/*
 * Reads and saves one boolean preference through the settings layer and passes a saved value on to
 * the panel. The commands use the same read and write functions as other callers, so a change made
 * by command reaches the panel too.
 */
#include "desktop_pet/fullscreen_preference.h"

#include "settings/extra_keys.h"

namespace tandlet::desktop_pet {

namespace {

// Main thread: the panel follows the preference from now on.
void tell_panel(platform::App& app, bool hides) {
    // `hides` is copied into the task, but `app` is held by reference and must outlive it.
    app.run_on_main([&app, hides] { app.desktop_pet_surface().set_hides_for_fullscreen(hides); });
}

const settings::ExtraKey& hides_key() {
    static const settings::ExtraKey key =
        settings::bool_key(kHidesForFullscreenKey, kHidesForFullscreenDefault);
    return key;
}

}  // namespace

Result<bool> read_hides_for_fullscreen(platform::App& app) {
    return settings::read_bool_key(app, hides_key());
}

Result<bool> write_hides_for_fullscreen(platform::App& app, bool hides) {
    // A failed write returns here, so the panel never takes on a value that was not saved.
    TRY(settings::write_extra_key(app, hides_key(), hides));
    tell_panel(app, hides);
    return hides;
}

void register_fullscreen_preference_commands(command::CommandTable& table) {
    table.add("desktop_pet_fullscreen_get", [](const command::CommandContext& ctx) -> Result<Json> {
        auto hides = TRY(read_hides_for_fullscreen(ctx.app));
        return Json(hides);
    });
    table.add("desktop_pet_fullscreen_set", [](const command::CommandContext& ctx) -> Result<Json> {
        auto hides = TRY(ctx.bool_arg("hides"));
        auto saved = TRY(write_hides_for_fullscreen(ctx.app, hides));
        return Json(saved);
    });
}

}  // namespace tandlet::desktop_pet
