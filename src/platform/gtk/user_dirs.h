#pragma once
// The program's own folders for this user, from the application id under the XDG base
// folders. They need neither a display nor a running instance.
#include <filesystem>

namespace tandlet::platform::gtk {

std::filesystem::path user_config_dir();  // $XDG_CONFIG_HOME/<app id>
std::filesystem::path user_data_dir();    // $XDG_DATA_HOME/<app id>
std::filesystem::path user_state_dir();   // $XDG_STATE_HOME/<app id>

}  // namespace tandlet::platform::gtk
