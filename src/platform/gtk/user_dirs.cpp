/*
 * Joins the application id to the per-user base folders that GLib reports; it only builds paths,
 * so a returned folder may not exist yet.
 */
#include "platform/gtk/user_dirs.h"

#include <glib.h>

#include "common/identity.h"

namespace tandlet::platform::gtk {

std::filesystem::path user_config_dir() {
    return std::filesystem::path(g_get_user_config_dir()) / identity::kAppId;
}

std::filesystem::path user_data_dir() {
    return std::filesystem::path(g_get_user_data_dir()) / identity::kAppId;
}

std::filesystem::path user_state_dir() {
    return std::filesystem::path(g_get_user_state_dir()) / identity::kAppId;
}

}  // namespace tandlet::platform::gtk
