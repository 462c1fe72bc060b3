#include "platform/gtk/window_gl.h"

#include <EGL/egl.h>
#include <glib.h>

#include <optional>
#include <string>

namespace tandlet::platform::gtk {

namespace {

constexpr const char* kToolkitGl = "GDK_GL";
// libglvnd reads its list of EGL drivers once, from these, at the first EGL call.
constexpr const char* kVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr const char* kVendorDirs = "__EGL_VENDOR_LIBRARY_DIRS";

std::optional<std::string> take(const char* name) {
    const char* value = g_getenv(name);
    if (!value) return std::nullopt;
    std::string kept = value;
    g_unsetenv(name);
    return kept;
}

void put_back(const char* name, const std::optional<std::string>& value) {
    if (value)
        g_setenv(name, value->c_str(), TRUE);
    else
        g_unsetenv(name);
}

}  // namespace

WindowGlOff::WindowGlOff() {
    if (!g_getenv(kToolkitGl)) {
        g_setenv(kToolkitGl, "disable", TRUE);
        set_toolkit_switch_ = true;
    }
    const auto files = take(kVendorFiles);
    const auto dirs = take(kVendorDirs);
    g_setenv(kVendorDirs, "/dev/null", TRUE);
    // Listing the client extensions makes libglvnd read its (now empty) driver list for good.
    eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    put_back(kVendorDirs, dirs);
    put_back(kVendorFiles, files);
}

WindowGlOff::~WindowGlOff() {
    if (set_toolkit_switch_) g_unsetenv(kToolkitGl);
}

}  // namespace tandlet::platform::gtk
