#include "desktop_pet/fullscreen_preference.h"

#include "settings/extra_keys.h"

namespace tandlet::desktop_pet {

namespace {

// Main thread: the panel follows the preference from now on.
void tell_panel(platform::App& app, bool hides) {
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
    if (Status written = settings::write_extra_key(app, hides_key(), hides); !written)
        return std::move(written).take_error();
    tell_panel(app, hides);
    return hides;
}

void register_fullscreen_preference_commands(app::CommandTable& table) {
    table.add("desktop_pet_fullscreen_get", [](const app::CommandContext& ctx) -> Result<Json> {
        auto hides = read_hides_for_fullscreen(ctx.app);
        if (!hides) return std::move(hides).take_error();
        return Json(*hides);
    });
    table.add("desktop_pet_fullscreen_set", [](const app::CommandContext& ctx) -> Result<Json> {
        auto hides = ctx.bool_arg("hides");
        if (!hides) return std::move(hides).take_error();
        auto saved = write_hides_for_fullscreen(ctx.app, *hides);
        if (!saved) return std::move(saved).take_error();
        return Json(*saved);
    });
}

}  // namespace tandlet::desktop_pet
