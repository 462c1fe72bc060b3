#pragma once
// On a real panel a click on the tray icon first takes the focus from the popover, and the
// focus loss may reach us a moment before the click itself (or just after it). Left alone,
// the focus loss hides the popover and the click shows it again. So a hide that a focus loss
// asks for waits a moment: a tray click within that moment, before or after, decides instead
// (the click rules keep or close the popover); without one the window hides. Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tandlet::platform::gtk {

class FocusLossHides {
  public:
    // Long enough for the panel's click to follow its focus change over D-Bus.
    static constexpr int64_t kClickWindowMs = 300;

    FocusLossHides() = default;
    ~FocusLossHides();
    FocusLossHides(const FocusLossHides&) = delete;
    FocusLossHides& operator=(const FocusLossHides&) = delete;

    // Runs `hide` after the moment, unless a tray click comes first; dropped when a tray
    // click came just before.
    void hide_later(const std::string& label, std::function<void()> hide);
    // The window was shown, hidden or focused again by other means: its waiting hide is void.
    void cancel(const std::string& label);
    // Every waiting hide is void, and so are those asked for within the moment after.
    void tray_clicked();

    bool waiting(const std::string& label) const { return waiting_.count(label) > 0; }

  private:
    struct Waiting {
        unsigned source = 0;
        std::function<void()> hide;
    };
    static int on_timeout(void* data);
    void cancel_all();

    std::map<std::string, Waiting> waiting_;
    int64_t last_click_us_ = 0;  // monotonic; 0 = never
};

}  // namespace tandlet::platform::gtk
