#pragma once
// The platform seam: everything the portable back end needs from the desktop. Two backends
// implement it: gtk/ (the Linux desktop) and headless/ (in memory, for tests and the driver).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The main screen in points with the origin at its bottom-left, y up.
struct MainScreen {
    Rect frame;
    Rect visible_frame;
    SafeAreaInsets safe_area_insets;
    std::optional<Rect> auxiliary_top_left_area;
    std::optional<Rect> auxiliary_top_right_area;
};

// One row of the window table; also describes the windows created at run time.
// When a window's page is loaded, on backends that host pages.
enum class PageLoad {
    AtCreation,   // with the window: the page works while hidden
    OnFirstShow,  // when the window is first shown: nothing to do while hidden
    Never,        // a window this platform never shows gets no page at all
};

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
    PageLoad page_load = PageLoad::AtCreation;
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

    // Not empty, and the pixels fill the stated size exactly.
    bool well_formed() const {
        return width != 0 && height != 0 && rgba.size() == size_t(width) * height * 4;
    }
    bool operator==(const RgbaImage&) const = default;
};

// The countdown that a tray image shows to the right of the pet: its text, and how many
// columns at the image's left hold the pet.
struct TrayCountdown {
    std::string text;
    uint32_t pet_width = 0;

    bool operator==(const TrayCountdown&) const = default;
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

// A desktop pet frame as two layers that never overlap: the pet, whose pictures repeat, and
// the countdown band above it (null when none is shown). Equal keys promise equal images, so
// a backend may keep what it made of a layer and show it again without reading its pixels.
struct DesktopPetLayers {
    uint64_t pet_key = 0;
    std::shared_ptr<const RgbaImage> pet;
    uint64_t countdown_key = 0;
    std::shared_ptr<const RgbaImage> countdown;
};
// The layers as one image: each pixel from the countdown where it has one, else the pet's.
RgbaImage merged_desktop_pet_image(const DesktopPetLayers& layers);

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
    // The same picture as set_image(merged_desktop_pet_image(layers)).
    virtual void set_layers(const DesktopPetLayers& layers) {
        set_image(merged_desktop_pet_image(layers));
    }
    // `changed` runs when the monitors or their work areas change.
    virtual void set_screen_change_handler(std::function<void()> changed) { (void)changed; }
    // Whether the panel keeps out of the way of a fullscreen window on its monitor.
    virtual void set_hides_for_fullscreen(bool hides) { (void)hides; }
};

// A button on a notification: `id` is what the handler hears, `label` what the user reads.
struct NotificationAction {
    std::string id;
    std::string label;
};

struct Notification {
    std::string title;
    std::string body;
    std::string sound;
    // Buttons, none by default. When the user picks one, `on_action` runs on the main thread
    // with its id, at most once; a notification closed unanswered never calls it.
    std::vector<NotificationAction> actions{};
    std::function<void(const std::string& action)> on_action{};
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

// ---- quiet focus, music and chime ----
// The desktop's Do Not Disturb switch. Any thread; calls may wait briefly on the session bus.
// The state to go back to is a value the caller keeps (in a file, so that a later run can
// put the desktop back after a crash), not something the switch remembers.
class DoNotDisturb {
  public:
    virtual ~DoNotDisturb() = default;
    // How to put the switch back as it is now; null when there is nothing to turn on (the
    // desktop offers no switch, or it is on already).
    virtual Result<Json> current() = 0;
    // Turns Do Not Disturb on; `restore_to` is what current() answered just before.
    virtual Status turn_on(const Json& restore_to) = 0;
    // Puts the switch back as `restore_to` says, in this run or in a later one.
    virtual Status restore(const Json& restore_to) = 0;
};

// The media players of the session (MPRIS), by bus name. Any thread.
class MediaPlayers {
  public:
    virtual ~MediaPlayers() = default;
    // The players that play now.
    virtual Result<std::vector<std::string>> playing() = 0;
    // The player's playback status: "Playing", "Paused" or "Stopped".
    virtual Result<std::string> status(const std::string& player) = 0;
    virtual Status pause(const std::string& player) = 0;
    virtual Status play(const std::string& player) = 0;
};

// The desktop's event sounds. Any thread.
class EventSound {
  public:
    virtual ~EventSound() = default;
    // Whether the notification server plays a notification's sound itself.
    virtual bool notifications_play_sounds() = 0;
    // Plays the named sound once, at the desktop's event-sound volume, without waiting for it.
    virtual Status play(const std::string& sound) = 0;
};

struct AccentColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

// One run of a scheduled step: answers the monotonic deadline (App::monotonic_ms) of its next
// run, or nothing when it is done.
using ScheduledStep = std::function<std::optional<int64_t>()>;
using TaskId = uint64_t;

// Runs steps on the main thread at deadlines of the monotonic clock. The desktop backend
// wakes its main loop at each deadline and at no other time; the in-memory backend runs
// steps only when its owner asks, so tests and the driver decide when time passes.
class Scheduler {
  public:
    virtual ~Scheduler() = default;
    // Any thread. The step runs once the clock has reached the deadline; a deadline already
    // past runs it as soon as the main thread is free.
    virtual TaskId schedule(int64_t deadline_ms, ScheduledStep step) = 0;
    // Any thread. The step does not run again; a finished or unknown task is ignored.
    virtual void cancel(TaskId task) = 0;
};

// What the desktop tells of the user: no input for the idle threshold and input again, the
// screen locked and unlocked, the machine about to sleep and woken.
enum class PresenceSignal { Idle, Active, Locked, Unlocked, Sleeping, Woke };

struct PresenceChange {
    PresenceSignal signal = PresenceSignal::Active;
    // With Idle, Locked and Sleeping: how long the user had given no input by then, as far as
    // the desktop can tell, else 0.
    int64_t inactive_ms = 0;
};

// Watches the user's presence while its owner asks, and only then: a stopped watch keeps no
// source that could wake the program. Main thread.
class Presence {
  public:
    virtual ~Presence() = default;
    // From now on `changed` runs on the main thread at each change the desktop reports;
    // idle means no input for `idle_after_ms`. Watching again replaces the earlier watch.
    virtual void watch(int64_t idle_after_ms,
                       std::function<void(const PresenceChange&)> changed) = 0;
    virtual void stop() = 0;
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

    // ---- workers (any thread) ----
    // Steps that run on the main thread at deadlines.
    virtual Scheduler& scheduler() = 0;
    // Work that may block (a history write, a notification): off the main thread, one piece
    // at a time in the order given, on a thread the application owns and joins when it ends.
    // The in-memory backend runs it at once on the caller's thread.
    virtual void run_in_background(std::function<void()> work) = 0;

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
    // Said before each image: the pet alone and whole, in a square as high as the image, for
    // a backend that draws its own square icons. Others ignore it.
    virtual void set_tray_pet(const std::string& id, const RgbaImage& pet) {
        (void)id;
        (void)pet;
    }
    // Where the pointer is, physical pixels; nothing where the backend cannot say.
    virtual std::optional<LogicalPosition> pointer_position() const { return std::nullopt; }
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
    virtual DoNotDisturb& do_not_disturb() = 0;
    virtual MediaPlayers& media_players() = 0;
    virtual EventSound& event_sound() = 0;
    // Where the program keeps what must outlive a crash (what to put back on the desktop).
    virtual Result<std::filesystem::path> state_dir() const { return data_dir(); }
    virtual std::optional<AccentColor> accent_color() = 0;
    // Main thread: `changed` runs on the main thread whenever the accent colour may have
    // changed. The desktop backend follows the desktop portal's signal; the in-memory backend
    // never calls it (its owner runs the appearance watcher's steps).
    virtual void watch_accent_color(std::function<void()> changed) { (void)changed; }
    virtual Status open_url(const std::string& url) = 0;  // system default handler
    // The desktop's language as a tag such as "zh-CN" or "en-US", as the pages' web view
    // reads it (their "system" language); empty when the desktop names none.
    virtual std::string system_language() const = 0;

    // ---- the user's presence (main thread) ----
    virtual Presence& presence() = 0;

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
    // State that start-up always registers: reaching it before is a programming error that
    // ends the program.
    template <class T>
    T& required_state() const {
        if (T* found = state<T>()) return *found;
        std::fprintf(stderr, "%s is not registered with the application\n", typeid(T).name());
        std::abort();
    }

    // ---- page requests (any thread) ----
    // The composition root sets, once at start, what answers the pages' requests (commands
    // and facilities); the backends carry each request to it and its reply back, and so need
    // to know no feature. The reply is called once: at once on the calling thread, or later
    // on the main thread for a request that waits (on the history's file locks, say), so
    // that the main loop never waits with it.
    using PageReply = std::function<void(Result<Json>)>;
    using PageRequestHandler =
        std::function<void(App& app, const std::string& window, const std::string& command,
                           const Json& args, PageReply reply)>;
    void set_page_request_handler(PageRequestHandler handler) {
        std::lock_guard lock(state_mutex_);
        page_requests_ = std::move(handler);
    }
    void page_request(const std::string& window, const std::string& command, const Json& args,
                      PageReply reply) {
        PageRequestHandler handler;
        {
            std::lock_guard lock(state_mutex_);
            handler = page_requests_;
        }
        if (!handler) return reply(fail(ErrorKind::Unavailable, "page requests are not wired"));
        handler(*this, window, command, args, std::move(reply));
    }

    // Any thread: whether the application is ending. Blocking work that can give up early
    // (a download) asks, so that the owned threads it runs on are joined promptly.
    bool ending() const { return ending_.load(); }

  protected:
    // Backends call it as they start to end, before they join their threads.
    void begin_ending() { ending_ = true; }
    // Drops the managed state; backends call it first thing when they end, while the
    // scheduler and the threads that state may use still exist.
    void release_managed_state() {
        std::unordered_map<std::type_index, std::shared_ptr<void>> states;
        {
            std::lock_guard lock(state_mutex_);
            states.swap(states_);
        }
    }

    // Hands the event to the pages of the target windows; fails when it cannot deliver.
    virtual Status deliver(const std::string& name, const Json& payload,
                           const EventTarget& target) = 0;

  private:
    std::atomic<bool> ending_{false};
    mutable std::mutex state_mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
    PageRequestHandler page_requests_;
    std::mutex listeners_mutex_;
    std::vector<EventListener> listeners_;
};

}  // namespace tandlet::platform
