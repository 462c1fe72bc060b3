#include "desktop_pet/fullscreen_preference.h"

#include "settings/settings_file.h"

namespace tandlet::desktop_pet {

namespace {

// Main thread: the panel follows the preference from now on.
void tell_panel(platform::App& app, bool hides) {
    app.run_on_main([&app, hides] { app.desktop_pet_surface().set_hides_for_fullscreen(hides); });
}

}  // namespace

Result<bool> read_hides_for_fullscreen(platform::App& app) {
    auto path = window::settings_file_path(app);
    if (!path) return std::move(path).take_error();
    auto guard = window::lock_settings_io(window::settings_state(app).io);
    if (!guard) return std::move(guard).take_error();
    std::optional<SortedJson> stored = window::read_settings_object(*path);
    if (!stored || !stored->contains(kHidesForFullscreenKey)) return kHidesForFullscreenDefault;
    const SortedJson& value = (*stored)[kHidesForFullscreenKey];
    if (value.is_boolean()) return value.get<bool>();
    (*stored)[kHidesForFullscreenKey] = kHidesForFullscreenDefault;
    if (Status written = window::write_json_atomically(*path, *stored); !written)
        return std::move(written).take_error();
    return kHidesForFullscreenDefault;
}

Result<bool> write_hides_for_fullscreen(platform::App& app, bool hides) {
    auto path = window::settings_file_path(app);
    if (!path) return std::move(path).take_error();
    {
        auto guard = window::lock_settings_io(window::settings_state(app).io);
        if (!guard) return std::move(guard).take_error();
        std::optional<SortedJson> stored = window::read_settings_object(*path);
        if (!stored) {
            // Never a file the settings cannot be read from: the record it stands for, too.
            auto settings = window::read_settings_unlocked(*path);
            stored =
                SortedJson(window::to_json(settings ? *settings : window::default_app_settings()));
        }
        (*stored)[kHidesForFullscreenKey] = hides;
        if (Status written = window::write_json_atomically(*path, *stored); !written)
            return std::move(written).take_error();
    }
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
