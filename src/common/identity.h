#pragma once
// Product identity, fixed in the program.
namespace tandlet::identity {
inline constexpr const char* kName = "Tandlet";
inline constexpr const char* kVersion = "0.3.0";
inline constexpr const char* kDescription = "A menu bar pomodoro companion with a pixel pet.";
inline constexpr const char* kAppId = "app.tandlet.Tandlet";
inline constexpr const char* kTrayId = "tandlet-tray";
}  // namespace tandlet::identity
