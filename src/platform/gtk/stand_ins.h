#pragma once
// Stand-ins for the desktop services that are not built yet on Linux (tray icon, desktop pet
// panel, notifications). They keep what they are given and show nothing, so that the rest
// of the application runs; the notifier says plainly that it cannot post.
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tandlet::platform::gtk {

// The configured tray icon: remembers its image, title, tooltip, menu and handlers.
class TrayStandIn {
  public:
    std::optional<std::string> title;
    std::string tooltip = "Tandlet";
    Menu menu;
    RgbaImage image;
    std::function<void(const TrayEvent&)> handler;
    std::function<void(const std::string&)> menu_handler;
};

class DesktopPetStandIn : public DesktopPetSurface {
  public:
    bool exists() const override { return exists_; }
    Status create(const RgbaImage& image) override;
    void set_image(const RgbaImage& image) override { image_ = image; }
    void set_top_left(double x, double y) override;
    Rect frame() const override { return frame_; }
    void order_front() override {}
    void order_out() override {}
    void set_mouse_handler(std::function<void(const PetMouseEvent&)> handler) override {
        mouse_handler_ = std::move(handler);
    }

  private:
    bool exists_ = false;
    Rect frame_{0, 0, 120, 120};
    RgbaImage image_;
    std::function<void(const PetMouseEvent&)> mouse_handler_;
};

class UnavailableNotifier : public Notifier {
  public:
    Result<bool> request_authorization() override;
    Status post(const Notification& notification) override;
};

}  // namespace tandlet::platform::gtk
