#pragma once
// The platform seam: everything the portable back end needs from the desktop. Two backends
// implement it: gtk/ (the Linux desktop) and headless/ (in memory, for tests and the driver).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tandlet::platform {

struct PhysicalPosition {
    int32_t x = 0;
    int32_t y = 0;
};
struct LogicalPosition {
    double x = 0;
    double y = 0;
};
struct PhysicalSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
struct LogicalSize {
    double width = 0;
    double height = 0;
};
// A rectangle in physical pixels (monitors, tray icon) or screen points (main screen record).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct WorkArea {
    PhysicalPosition position;
    PhysicalSize size;
};

struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    WorkArea work_area;
    double scale_factor = 1.0;
    bool primary = false;
};

struct SafeAreaInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

// The main screen in macOS-style points: origin bottom-left, y up.
struct MainScreen {
    Rect frame;
    Rect visible_frame;
    SafeAreaInsets safe_area_insets;
    std::optional<Rect> auxiliary_top_left_area;
    std::optional<Rect> auxiliary_top_right_area;
};

// One row of the window table; also describes the windows created at run time.
struct WindowSpec {
    std::string label;
    std::string title;
    std::string url;  // page path, for example "index.html?window=popover"
    double width = 0;
    double height = 0;
    bool create_at_start = false;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool hide_on_escape = false;  // a popup: Escape hides it
};

struct MenuItem {
    std::string id;  // empty for a separator
    std::string label;
    bool separator = false;
};
using Menu = std::vector<MenuItem>;

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };
enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };

struct TrayEvent {
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
    TrayEventKind kind = TrayEventKind::Click;
    LogicalPosition position;  // physical pixels, as 64-bit floats
    Rect rect;                 // the icon's rectangle, physical pixels
};

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, straight (not premultiplied) alpha
};

// The countdown that a tray image shows to the right of the pet: its text, and how many
// columns at the image's left hold the pet.
struct TrayCountdown {
    std::string text;
    uint32_t pet_width = 0;
};

enum class PetMouseType { Down, Dragged, Up };
// Pointer event on the desktop pet view; screen coordinates in points, origin at the
// bottom-left of the main screen, y up; window coordinates the same way inside the panel.
struct PetMouseEvent {
    PetMouseType type = PetMouseType::Down;
    double window_x = 0;
    double window_y = 0;
    double screen_x = 0;
    double screen_y = 0;
};

// The floating desktop pet panel. Main thread only.
class DesktopPetSurface {
  public:
    virtual ~DesktopPetSurface() = default;
    virtual bool exists() const = 0;
    virtual Status create(const RgbaImage& image) = 0;
    virtual void set_image(const RgbaImage& image) = 0;
    // Top-left corner in screen points (bottom-left origin, y up).
    virtual void set_top_left(double x, double y) = 0;
    virtual Rect frame() const = 0;  // origin is the bottom-left corner, in screen points
    virtual void order_front() = 0;
    virtual void order_out() = 0;
    virtual void set_mouse_handler(std::function<void(const PetMouseEvent&)> handler) = 0;
};

struct Notification {
    std::string title;
    std::string body;
    std::string sound;
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    // True when granted, false when denied; an error when the system could not answer.
    virtual Result<bool> request_authorization() = 0;
    virtual Status post(const Notification& notification) = 0;
};

class Autostart {
  public:
    virtual ~Autostart() = default;
    virtual Result<bool> is_enabled() = 0;
    virtual Status enable() = 0;
    virtual Status disable() = 0;
};

struct AccentColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

// Target of an event: every window, or one window by label.
using EventTarget = std::optional<std::string>;
using EventListener =
    std::function<void(const std::string& name, const Json& payload, const EventTarget& target)>;

// The application handle. Shared by every thread; each member says where it may be called.
class App {
  public:
    virtual ~App() = default;

    // ---- events (any thread) ----
    // Delivers to the pages of the target windows, then to every back-end listener.
    Status emit(const std::string& name, const Json& payload, const EventTarget& target = {});
    void add_listener(EventListener listener);

    // ---- main thread ----
    // Queues work for the main thread; never waits. Callable from any thread.
    virtual void run_on_main(std::function<void()> work) = 0;

    // ---- windows by label (main thread) ----
    virtual bool has_window(const std::string& label) const = 0;
    virtual Status create_window(const WindowSpec& spec) = 0;
    virtual Status show_window(const std::string& label) = 0;
    virtual Status hide_window(const std::string& label) = 0;
    virtual Status focus_window(const std::string& label) = 0;
    virtual Status set_always_on_top(const std::string& label, bool on_top) = 0;
    virtual Status set_position(const std::string& label, PhysicalPosition position) = 0;
    virtual Status set_logical_position(const std::string& label, LogicalPosition position) = 0;
    virtual Status set_size(const std::string& label, LogicalSize size) = 0;
    virtual Status set_title(const std::string& label, const std::string& title) = 0;
    virtual Result<PhysicalSize> outer_size(const std::string& label) const = 0;
    virtual Result<PhysicalSize> inner_size(const std::string& label) const = 0;
    virtual Result<PhysicalPosition> inner_position(const std::string& label) const = 0;
    virtual Result<double> scale_factor(const std::string& label) const = 0;
    virtual Result<bool> is_visible(const std::string& label) const = 0;
    virtual Status start_dragging(const std::string& label) = 0;
    // With a handler installed a close request is refused and the handler runs instead;
    // without one the window closes for good.
    virtual void set_close_handler(const std::string& label, std::function<void()> handler) = 0;
    virtual void set_focus_handler(const std::string& label,
                                   std::function<void(bool focused)> handler) = 0;

    // ---- monitors (main thread), physical pixels ----
    virtual std::vector<Monitor> monitors() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    virtual std::optional<Monitor> monitor_from_point(double x, double y) const = 0;
    virtual std::optional<MainScreen> main_screen() const = 0;

    // ---- tray icon by id (main thread) ----
    virtual bool has_tray(const std::string& id) const = 0;
    virtual Status set_tray_image(const std::string& id, const RgbaImage& image) = 0;
    virtual Status set_tray_title(const std::string& id,
                                  const std::optional<std::string>& title) = 0;
    virtual Status set_tray_tooltip(const std::string& id, const std::string& tooltip) = 0;
    virtual Status set_tray_menu(const std::string& id, const Menu& menu) = 0;
    // Said before each image: what the next images show beside the pet, or none. Panels that
    // draw every icon square can show the pet alone and the text beside it; a backend whose
    // tray shows the image as it is ignores this.
    virtual void set_tray_countdown(const std::string& id,
                                    const std::optional<TrayCountdown>& countdown) {
        (void)id;
        (void)countdown;
    }
    virtual void set_tray_handler(const std::string& id,
                                  std::function<void(const TrayEvent&)> handler) = 0;
    virtual void set_menu_handler(std::function<void(const std::string& id)> handler) = 0;

    // ---- desktop pet panel (main thread) ----
    virtual DesktopPetSurface& desktop_pet_surface() = 0;

    // ---- paths: per-user directories from the application id ----
    virtual Result<std::filesystem::path> config_dir() const = 0;
    virtual Result<std::filesystem::path> data_dir() const = 0;

    // ---- clocks (any thread) ----
    virtual int64_t wall_ms() const = 0;       // milliseconds since the Unix epoch
    virtual int64_t monotonic_ms() const = 0;  // never goes back

    // ---- system services (any thread unless said) ----
    virtual Notifier& notifier() = 0;
    virtual Autostart& autostart() = 0;
    virtual std::optional<AccentColor> accent_color() = 0;
    virtual Status open_url(const std::string& url) = 0;  // system default handler
    // The desktop's language as a tag such as "zh-CN" or "en-US", as the pages' web view
    // reads it (their "system" language); empty when the desktop names none.
    virtual std::string system_language() const = 0;

    // ---- process ----
    virtual void exit(int code) = 0;
    virtual void restart() = 0;

    // ---- managed state, reached by type ----
    template <class T>
    void manage(std::shared_ptr<T> state) {
        std::lock_guard lock(state_mutex_);
        states_[std::type_index(typeid(T))] = std::move(state);
    }
    template <class T>
    T* state() const {
        std::lock_guard lock(state_mutex_);
        auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

  protected:
    // Hands the event to the pages of the target windows; fails when it cannot deliver.
    virtual Status deliver(const std::string& name, const Json& payload,
                           const EventTarget& target) = 0;

  private:
    mutable std::mutex state_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
    std::mutex listeners_mutex_;
    std::vector<EventListener> listeners_;
};

}  // namespace tandlet::platform
