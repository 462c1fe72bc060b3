#include "settings/settings_commands.h"

#include <fmt/format.h>

#include "settings/settings_file.h"

namespace tandlet::settings {

namespace {

// The record as stored: the thirteen keys merged into the file's object, so keys this
// version does not know survive; a file that is not a JSON object is replaced.
SortedJson merged_with_file(const std::filesystem::path& path, const AppSettings& settings) {
    SortedJson fresh = SortedJson(to_json(settings));
    std::optional<SortedJson> stored = read_settings_object(path);
    if (!stored) return fresh;
    for (auto& [key, value] : fresh.items()) (*stored)[key] = value;
    return std::move(*stored);
}

}  // namespace

timer::TimerConfig timer_config_of(const AppSettings& s) {
    return timer::TimerConfig{
        .focus_seconds = s.focus_minutes * 60,
        .short_break_seconds = s.short_break_minutes * 60,
        .long_break_seconds = s.long_break_minutes * 60,
        .long_break_interval = s.long_break_interval,
    };
}

Result<AppSettings> settings_get(platform::App& app) {
    return load_app_settings(app);
}

Result<AppSettings> settings_save(platform::App& app, timer::TimerState& timer_state,
                                  const AppSettings& requested) {
    const AppSettings settings = normalized(requested);
    auto path = TRY(settings_file_path(app));

    bool display_mode_changed = true;
    SettingsState& state = settings_state(app);
    FileStamp written_stamp;
    {
        auto guard = TRY(lock_settings_io(state.io));
        // An unreadable previous file is no reason to refuse the save; the display mode is
        // then applied whatever it was.
        if (auto previous = read_settings_unlocked(path))
            display_mode_changed = previous->display_mode != settings.display_mode;
        TRY(write_json_atomically(path, merged_with_file(path, settings)));
        written_stamp = stamp_of(path);
    }
    state.copy.replace(settings, written_stamp);
    // The settings lock is free from here on: the timer and the display mode take their own
    // locks, and switching the display mode reads the settings again.

    TRY(timer::apply_timer_config_and_emit(app, timer_state, timer_config_of(settings)));

    if (display_mode_changed && state.reactions.display_mode_changed) {
        TRY(state.reactions.display_mode_changed(app, settings.display_mode));
    }

    // The tray speaks the new language at once; a tray that cannot be relabelled keeps its
    // old texts and is no reason to fail a save that is already on disk.
    if (state.reactions.language_saved) state.reactions.language_saved(app, settings.language);

    if (Status sent = app.emit(kSettingsChanged, to_json(settings)); !sent)
        return fail("Failed to emit settings event: " + sent.error());
    return settings;
}

Status settings_open(platform::App& app) {
    if (app.has_window(kPopoverLabel)) (void)app.hide_window(kPopoverLabel);
    if (!app.has_window(kSettingsLabel)) return fail("Settings window is unavailable");
    if (Status shown = app.show_window(kSettingsLabel); !shown)
        return fail("Failed to show settings window: " + shown.error());
    if (Status focused = app.focus_window(kSettingsLabel); !focused)
        return fail("Failed to focus settings window: " + focused.error());
    return {};
}

void register_settings_commands(command::CommandTable& table) {
    table.add("settings_get", [](const command::CommandContext& ctx) -> Result<Json> {
        auto settings = TRY(settings_get(ctx.app));
        return to_json(settings);
    });
    table.add("settings_save", [](const command::CommandContext& ctx) -> Result<Json> {
        auto timer_state = TRY(ctx.state<timer::TimerState>());
        auto argument = TRY(ctx.object_arg("settings"));
        auto requested = settings_from_json(argument);
        if (!requested)
            return fail(fmt::format("invalid args `settings` for command `{}`: {}", ctx.command,
                                    requested.error()));
        auto saved = TRY(settings_save(ctx.app, *timer_state, *requested));
        return to_json(saved);
    });
    table.add("settings_open", [](const command::CommandContext& ctx) -> Result<Json> {
        return command::null_reply(settings_open(ctx.app));
    });
}

}  // namespace tandlet::settings
