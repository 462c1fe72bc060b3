#pragma once
// The Linux desktop backend of the seam: GTK 3 windows, each hosting one WebKitWebView whose
// page talks to the back end through the bridge. Every member that touches GTK runs on the
// main thread (the thread that runs the GLib main loop).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>

#include "common/work_queue.h"
#include "platform/gtk/accent_colour.h"
#include "platform/gtk/canberra_event_sound.h"
#include "platform/gtk/dbus_notifier.h"
#include "platform/gtk/desktop_do_not_disturb.h"
#include "platform/gtk/desktop_pet_panel.h"
#include "platform/gtk/desktop_presence.h"
#include "platform/gtk/focus_loss_hides.h"
#include "platform/gtk/main_loop_scheduler.h"
#include "platform/gtk/mpris_players.h"
#include "platform/gtk/sni_tray.h"
#include "platform/gtk/xdg_autostart.h"
#include "platform/platform.h"

namespace tandlet::platform::gtk {

struct GtkAppOptions {
    // Every web view after the first shares the first one's web process. Only the memory
    // benchmark turns this off, to measure the same windows built one process per view.
    bool share_web_process = true;
    // This program set JavaScriptCore's switch for its pages (pages_without_jit); the programs
    // it starts (a browser, itself after an update) must not inherit it.
    bool own_jit_switch = false;
};

struct PageWindow;  // one window of the table: its GtkWindow, web view and handlers

class GtkApp : public App {
  public:
    // Call after gtk_init_check succeeded, on the main thread.
    explicit GtkApp(GtkAppOptions options = {});
    ~GtkApp() override;
    GtkApp(const GtkApp&) = delete;
    GtkApp& operator=(const GtkApp&) = delete;

    // App
    void run_on_main(std::function<void()> work) override;
    Scheduler& scheduler() override { return scheduler_; }
    void run_in_background(std::function<void()> work) override;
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
    void set_tray_countdown(const std::string& id,
                            const std::optional<TrayCountdown>& countdown) override;
    void set_tray_pet(const std::string& id, const RgbaImage& pet) override;
    std::optional<LogicalPosition> pointer_position() const override;
    void set_tray_handler(const std::string& id,
                          std::function<void(const TrayEvent&)> handler) override;
    void set_menu_handler(std::function<void(const std::string&)> handler) override;
    DesktopPetSurface& desktop_pet_surface() override { return pet_; }
    Result<std::filesystem::path> config_dir() const override;
    Result<std::filesystem::path> data_dir() const override;
    int64_t wall_ms() const override;
    int64_t monotonic_ms() const override;
    Notifier& notifier() override { return notifier_; }
    Autostart& autostart() override { return autostart_; }
    DoNotDisturb& do_not_disturb() override { return do_not_disturb_; }
    MediaPlayers& media_players() override { return media_players_; }
    EventSound& event_sound() override { return event_sound_; }
    Result<std::filesystem::path> state_dir() const override;
    Presence& presence() override { return presence_; }
    std::optional<AccentColor> accent_color() override { return accent_.current(); }
    void watch_accent_color(std::function<void()> changed) override;
    Status open_url(const std::string& url) override;
    std::string system_language() const override { return system_language_; }
    void exit(int code) override;
    void restart() override;

    // The exit code asked for by exit(); read by run() once the loop has ended.
    int exit_code() const { return exit_code_.load(); }
    // The web view of a window, or null: no such window, or its page is not loaded (main
    // thread; for the desktop tests and benchmarks).
    WebKitWebView* web_view(const std::string& label) const;
    GtkWindow* gtk_window(const std::string& label) const;
    SniTray& tray() { return tray_; }
    DesktopPetPanel& desktop_pet_panel() { return pet_; }

  protected:
    Status deliver(const std::string& name, const Json& payload,
                   const EventTarget& target) override;

  private:
    Result<PageWindow*> find(const std::string& label) const;
    // Gives the window its web view and loads its page.
    Status load_page(PageWindow& w);
    void deliver_on_main(const std::string& name, const std::string& script,
                         const EventTarget& target);
    void forget_window(const std::string& label);

    GtkAppOptions options_;
    MainLoopScheduler scheduler_;
    WorkQueue background_;
    ThreadSet blocking_threads_;  // page requests that wait on the network
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* first_view_ = nullptr;  // the view every later one is related to
    std::map<std::string, std::unique_ptr<PageWindow>> windows_;
    SniTray tray_;
    DesktopPetPanel pet_;
    DbusNotifier notifier_;
    AccentSource accent_;
    XdgAutostart autostart_;
    DesktopDoNotDisturb do_not_disturb_;
    MprisPlayers media_players_;
    CanberraEventSound event_sound_;
    DesktopPresence presence_;
    const std::string system_language_;  // the locale does not change while the program runs
    FocusLossHides focus_loss_hides_;
    std::string losing_focus_;  // the window whose focus-loss handler runs, if any
    std::atomic<int> exit_code_{0};

    friend struct PageWindowSignals;
};

}  // namespace tandlet::platform::gtk
