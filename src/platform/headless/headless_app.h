/*
 * Gives one object two faces: the App interface that the program calls, and controls with which a
 * test plays the user and the system. Both work on the same members, so what one side sets the
 * other can read. The services are held by value and handed out twice, as the interface to the
 * program and as the concrete type to the test. Some members are built from others, which makes
 * their order of declaration matter.
 */
#pragma once
// In-memory backend of the seam: windows, tray, panel and system services as plain state,
// virtual clocks, and a main-thread queue that its owner drains. Used by tests and the
// tandlet-headless driver.
#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "platform/headless/headless_quiet_desktop.h"
#include "platform/headless/headless_presence.h"
#include "platform/headless/headless_scheduler.h"
#include "platform/platform.h"

namespace tandlet::platform::headless {

// One window as it stands now. `spec` stays as it was at creation, while the fields beside it
// follow later calls.
struct WindowState {
    WindowSpec spec;
    std::string title;
    bool visible = false;
    bool focused = false;
    bool always_on_top = false;
    // Position is in physical pixels but size is logical, so HeadlessApp multiplies the size by
    // the monitor's scale when asked for a physical one.
    PhysicalPosition position;
    LogicalSize size;
    // While this is empty, a close request erases the window.
    std::function<void()> close_handler;
    std::function<void(bool)> focus_handler;
};

// The single tray icon's state. Handlers are called only through HeadlessApp::tray_event; an empty
// one means events are dropped.
struct TrayState {
    std::optional<std::string> title;
    std::string tooltip;
    Menu menu;
    RgbaImage image;
    uint64_t images_set = 0;  // how often an image reached the icon
    std::function<void(const TrayEvent&)> handler;
};

// A pet surface with no picture on screen: it remembers its image, place and visibility. create
// has to come before order_front for it to become visible.
class HeadlessDesktopPet : public DesktopPetSurface {
  public:
    bool exists() const override { return exists_; }
    Status create(const RgbaImage& image) override;
    void set_image(const RgbaImage& image) override { image_ = image; }
    void set_top_left(double x, double y) override;
    Rect frame() const override { return frame_; }
    // Showing a pet that was never created leaves it invisible.
    void order_front() override { visible_ = exists_; }
    void order_out() override { visible_ = false; }
    void set_mouse_handler(std::function<void(const PetMouseEvent&)> handler) override {
        mouse_handler_ = std::move(handler);
    }

    bool visible() const { return visible_; }
    const RgbaImage& image() const { return image_; }
    // Plays the pointer: the handler runs before this returns, whether or not the pet is visible.
    void deliver_mouse(const PetMouseEvent& event) {
        if (mouse_handler_) mouse_handler_(event);
    }

  private:
    bool exists_ = false;
    bool visible_ = false;
    // The size is fixed at 120 by 120; set_top_left changes only the place and uses the height to
    // find the lower edge.
    Rect frame_{0, 0, 120, 120};
    RgbaImage image_;
    std::function<void(const PetMouseEvent&)> mouse_handler_;
};

// Denied is an answer, so the request succeeds with false. Error means no answer came, and the
// request itself fails.
enum class Permission { Granted, Denied, Error };

// Records notifications instead of showing them, and lets a test answer them as the user would.
// Its methods take the mutex, so posting from one thread and inspecting from another is allowed.
class HeadlessNotifier : public Notifier {
  public:
    Result<bool> request_authorization() override;
    Status post(const Notification& notification) override;

    void set_permission(Permission permission);
    int authorization_requests() const;
    std::vector<Notification> posted() const;
    // From then on each posted notification is written to the log too.
    void set_log(DesktopLog* log);
    // The user picks the action of the posted notification at `index` (counted from the
    // first); its handler runs, once. An error when there is no such notification or action,
    // or it was answered already.
    Status pick_action(size_t index, const std::string& action);

  private:
    // Not owned: the log must outlive any post made while it is set. Null turns logging off.
    DesktopLog* log_ = nullptr;
    // Mutable so that the const getters can lock it too.
    mutable std::mutex mutex_;
    Permission permission_ = Permission::Granted;
    int authorization_requests_ = 0;
    std::vector<Notification> posted_;
    std::vector<bool> answered_;  // beside posted_
};

// Start at login as a single flag, atomic so that it can be switched and read from different
// threads. It begins disabled and these calls never fail.
class HeadlessAutostart : public Autostart {
  public:
    Result<bool> is_enabled() override { return enabled_.load(); }
    Status enable() override {
        enabled_ = true;
        return {};
    }
    Status disable() override {
        enabled_ = false;
        return {};
    }

  private:
    std::atomic<bool> enabled_{false};
};

class HeadlessApp : public App {
  public:
    HeadlessApp(std::filesystem::path config_dir, std::filesystem::path data_dir);
    // Called here rather than left to the base class, whose destructor runs only after this
    // class's members, such as the windows and services, are gone.
    ~HeadlessApp() override { release_managed_state(); }

    // App
    void run_on_main(std::function<void()> work) override;
    Scheduler& scheduler() override { return scheduler_; }
    // Runs the work at once on the caller's thread, so its effects are there when the call
    // returns. The caller must not hold a lock that the work takes.
    void run_in_background(std::function<void()> work) override { work(); }
    bool has_window(const std::string& label) const override;
    Status create_window(const WindowSpec& spec) override;
    Status show_window(const std::string& label) override;
    Status hide_window(const std::string& label) override;
    Status focus_window(const std::string& label) override;
    Status set_always_on_top(const std::string& label, bool on_top) override;
    Status set_position(const std::string& label, PhysicalPosition position) override;
    Status set_logical_position(const std::string& label, LogicalPosition position) override;
    Status set_size(const std::string& label, LogicalSize size) override;
    Status set_title(const std::string& label, const std::string& title) override;
    Result<PhysicalSize> outer_size(const std::string& label) const override;
    Result<PhysicalSize> inner_size(const std::string& label) const override;
    Result<PhysicalPosition> inner_position(const std::string& label) const override;
    Result<double> scale_factor(const std::string& label) const override;
    Result<bool> is_visible(const std::string& label) const override;
    Status start_dragging(const std::string& label) override;
    void set_close_handler(const std::string& label, std::function<void()> handler) override;
    void set_focus_handler(const std::string& label, std::function<void(bool)> handler) override;
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primary_monitor() const override;
    std::optional<Monitor> monitor_from_point(double x, double y) const override;
    std::optional<MainScreen> main_screen() const override;
    bool has_tray(const std::string& id) const override;
    Status set_tray_image(const std::string& id, const RgbaImage& image) override;
    Status set_tray_title(const std::string& id, const std::optional<std::string>& title) override;
    Status set_tray_tooltip(const std::string& id, const std::string& tooltip) override;
    Status set_tray_menu(const std::string& id, const Menu& menu) override;
    void set_tray_handler(const std::string& id,
                          std::function<void(const TrayEvent&)> handler) override;
    void set_menu_handler(std::function<void(const std::string&)> handler) override;
    DesktopPetSurface& desktop_pet_surface() override { return pet_; }
    Result<std::filesystem::path> config_dir() const override { return config_dir_; }
    Result<std::filesystem::path> data_dir() const override { return data_dir_; }
    int64_t wall_ms() const override { return wall_ms_; }
    int64_t monotonic_ms() const override { return mono_ms_; }
    Notifier& notifier() override { return notifier_; }
    Autostart& autostart() override { return autostart_; }
    DoNotDisturb& do_not_disturb() override { return do_not_disturb_; }
    MediaPlayers& media_players() override { return media_players_; }
    EventSound& event_sound() override { return event_sound_; }
    Presence& presence() override { return presence_; }
    std::optional<AccentColor> accent_color() override;
    Status open_url(const std::string& url) override;
    std::string system_language() const override;
    // The process goes on running: the code is only recorded, and a later call replaces it.
    void exit(int code) override { exit_code_ = code; }
    // Counts the request; no state is reset.
    void restart() override { restarts_++; }

    // Driver and test controls
    void drain_main_queue();
    // The same object that scheduler() returns, here with its concrete type so that a test can
    // drive it.
    HeadlessScheduler& headless_scheduler() { return scheduler_; }
    void set_clocks(std::optional<int64_t> wall_ms, std::optional<int64_t> mono_ms);
    void advance(int64_t ms);
    // Stays in force for each delivery until it is set back to false.
    void set_emit_fails(bool fails) { emit_fails_ = fails; }
    void set_monitors(std::vector<Monitor> monitors);
    void set_main_screen(std::optional<MainScreen> screen);
    void set_accent(std::optional<AccentColor> accent);
    void set_system_language(std::string tag);
    Status request_close(const std::string& label);
    Status lose_focus(const std::string& label);
    void tray_event(const TrayEvent& event);
    void menu_event(const std::string& id);
    // Empty until exit was called, which tells "not asked to exit" from an exit with code 0.
    std::optional<int> exit_code() const { return exit_code_; }
    int restarts() const { return restarts_; }
    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    // A live view, not a snapshot: later calls show through it, and a reference to one window is
    // dead once request_close has erased it.
    const std::map<std::string, WindowState>& windows() const { return windows_; }
    const TrayState& tray() const { return tray_; }
    HeadlessDesktopPet& pet() { return pet_; }
    HeadlessNotifier& headless_notifier() { return notifier_; }
    HeadlessAutostart& headless_autostart() { return autostart_; }
    HeadlessDoNotDisturb& headless_do_not_disturb() { return do_not_disturb_; }
    HeadlessMediaPlayers& headless_media_players() { return media_players_; }
    HeadlessEventSound& headless_event_sound() { return event_sound_; }
    // Shared, so that a test can read what the program did to the desktop as it ended.
    std::shared_ptr<const DesktopLog> desktop_log() const { return desktop_log_; }
    HeadlessPresence& headless_presence() { return presence_; }

  protected:
    Status deliver(const std::string& name, const Json& payload,
                   const EventTarget& target) override;

  private:
    // Both overloads return a pointer into windows_, or an error naming the label; it is never
    // null on success.
    Result<WindowState*> find(const std::string& label);
    Result<const WindowState*> find(const std::string& label) const;
    double scale_for(const WindowState& window) const;

    std::filesystem::path config_dir_;
    std::filesystem::path data_dir_;
    std::map<std::string, WindowState> windows_;
    // Guards main_queue_ alone and is never held while queued work runs.
    std::mutex queue_mutex_;
    std::deque<std::function<void()>> main_queue_;
    // The clocks are atomic, so other threads may read the time while a test moves it.
    std::atomic<int64_t> wall_ms_;
    std::atomic<int64_t> mono_ms_;
    // Built from mono_ms_, so it has to stay declared after it: members are initialised in the
    // order they are declared.
    HeadlessScheduler scheduler_{mono_ms_};
    std::atomic<bool> emit_fails_{false};
    // Empty at first: until set_monitors is called there is no primary monitor and each window's
    // scale is 1.0.
    std::vector<Monitor> monitors_;
    std::optional<MainScreen> main_screen_;
    mutable std::mutex accent_mutex_;
    // A colour is present from the start; set_accent with an empty value plays a desktop that
    // offers none.
    std::optional<AccentColor> accent_ = AccentColor{0, 0.478, 1, 1};
    mutable std::mutex language_mutex_;
    std::string system_language_ = "en-US";  // an English desktop until a test says otherwise
    TrayState tray_;
    std::function<void(const std::string&)> menu_handler_;
    HeadlessDesktopPet pet_;
    HeadlessNotifier notifier_;
    HeadlessAutostart autostart_;
    // Must stay above the three services below that are built from it. A test holding a shared
    // pointer keeps the log alive after the app is gone.
    std::shared_ptr<DesktopLog> desktop_log_ = std::make_shared<DesktopLog>();
    HeadlessDoNotDisturb do_not_disturb_{*desktop_log_};
    HeadlessMediaPlayers media_players_{*desktop_log_};
    HeadlessEventSound event_sound_{*desktop_log_};
    HeadlessPresence presence_;
    // In the order they were opened, with repeats kept. No browser is started.
    std::vector<std::string> opened_urls_;
    std::optional<int> exit_code_;
    int restarts_ = 0;
};

}  // namespace tandlet::platform::headless
