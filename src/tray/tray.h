#pragma once
// The tray icon: its right-click menu, the left click that toggles the popover, and the
// hide-on-close of the settings and activity windows.
#include <string>

#include "common/result.h"
#include "platform/platform.h"
#include "settings/settings_model.h"
#include "texts/native_texts.h"

namespace tandlet::tray {

// The tray menu in display order, labelled in the given language.
platform::Menu tray_menu(const texts::NativeTexts& texts);

// Set-up hook step: hide-on-close for settings and activity, the menu and tooltip in the
// interface language, and both handlers. A missing tray icon is not an error.
Status setup_tray(platform::App& app, settings::AppLanguage language);

// Relabels the menu and the tooltip for the interface language; after a saved language
// change the tray follows at once. Main thread; nothing happens without a tray icon.
Status apply_tray_language(platform::App& app, settings::AppLanguage language);

// A close request of the window hides it instead.
void register_hide_on_close(platform::App& app, const std::string& label);

// Left button up toggles the popover (debounced); every other event is ignored. Main thread.
void handle_tray_event(platform::App& app, const platform::TrayEvent& event);
// Dispatches a menu item by identifier; unknown identifiers are ignored. Main thread.
void handle_tray_menu_event(platform::App& app, const std::string& id);

}  // namespace tandlet::tray
