#pragma once
// The program's windows by label (the names the window table, the commands and the pages use),
// and the popover's size, by which the tray places it.
namespace tandlet {

inline constexpr const char* kPopoverLabel = "popover";
inline constexpr const char* kPetLabel = "pet";
inline constexpr const char* kNotchLabel = "notch";
inline constexpr const char* kSettingsLabel = "settings";
inline constexpr const char* kActivityLabel = "activity";
inline constexpr const char* kUpdateLabel = "update";

inline constexpr double kPopoverWidth = 320;
inline constexpr double kPopoverHeight = 365;

}  // namespace tandlet
