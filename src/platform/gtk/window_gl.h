#pragma once
// The window process draws with cairo only: GTK's windows need no GL, and WebKit's pages are
// painted in its web process, which hands the pictures over in shared memory when this side
// has no EGL. Mesa's driver links LLVM, and loading it costs about 20 MB in every process that
// does, so this process never loads it. Programs it starts keep the session's GL settings.
namespace tandlet::platform::gtk {

// Call first in the process, before any thread starts and before GTK opens its display;
// end it once the display is open. Meanwhile GTK's GL is off (unless GDK_GL is already set),
// and this process's EGL is made to find no driver for its whole life (the web processes
// WebKit starts later find theirs).
class WindowGlOff {
  public:
    WindowGlOff();
    ~WindowGlOff();
    WindowGlOff(const WindowGlOff&) = delete;
    WindowGlOff& operator=(const WindowGlOff&) = delete;

  private:
    bool set_toolkit_switch_ = false;
};

}  // namespace tandlet::platform::gtk
