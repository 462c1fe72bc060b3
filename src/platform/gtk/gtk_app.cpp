#include "platform/gtk/gtk_app.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "common/diagnostics.h"
#include "common/identity.h"
#include "common/private_paths.h"
#include "platform/gtk/embedded_resources.h"
#include "platform/gtk/escape_hides.h"
#include "platform/gtk/gtk_monitors.h"
#include "platform/gtk/locale_language.h"
#include "platform/gtk/navigation_policy.h"
#include "platform/gtk/outside_click.h"
#include "platform/gtk/page_assets.h"
#include "platform/gtk/page_bridge.h"
#include "platform/gtk/page_jit.h"
#include "platform/gtk/page_sandbox.h"
#include "platform/gtk/user_dirs.h"

namespace tandlet::platform::gtk {

struct PageWindow {
    WindowSpec spec;
    GtkWidget* window = nullptr;
    GtkWidget* content = nullptr;   // the window's child, sized as the page: holds the view
    WebKitWebView* view = nullptr;  // null until the page is loaded, and for good with none
    LogicalSize size;
    BridgeLink link;
    std::function<void()> close_handler;
    std::function<void(bool)> focus_handler;
    GtkApp* owner = nullptr;
};

// GTK signal handlers of a page window, with access to the app's table.
struct PageWindowSignals {
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* w = static_cast<PageWindow*>(data);
        if (!w->close_handler) return FALSE;  // no handler: the window closes for good
        auto handler = w->close_handler;      // the handler may replace itself
        handler();
        return TRUE;
    }
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
        auto* w = static_cast<PageWindow*>(data);
        w->owner->focus_loss_hides_.cancel(w->spec.label);
        if (w->focus_handler) {
            auto handler = w->focus_handler;
            handler(true);
        }
        return FALSE;
    }
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
        auto* w = static_cast<PageWindow*>(data);
        if (w->focus_handler) {
            auto handler = w->focus_handler;
            // A hide asked for now waits for a tray click that may be on its way.
            w->owner->losing_focus_ = w->spec.label;
            handler(false);
            w->owner->losing_focus_.clear();
        }
        return FALSE;
    }
    static void on_destroy(GtkWidget*, gpointer data) {
        auto* w = static_cast<PageWindow*>(data);
        w->owner->forget_window(w->spec.label);
    }
};

namespace {

// GTK keeps a window's place from its first showing: once it has been shown and hidden, a
// move asked for while it is hidden is not always the place it maps at (a window that was
// centred once stays centred). The hidden X window is moved as well, so the window manager
// maps it where it was asked to be.
void move_window(GtkWidget* window, int x, int y) {
    gtk_window_move(GTK_WINDOW(window), x, y);
    if (gtk_widget_get_realized(window) && !gtk_widget_get_mapped(window))
        gdk_window_move(gtk_widget_get_window(window), x, y);
}

void run_boxed(gpointer data) {
    auto* work = static_cast<std::function<void()>*>(data);
    // Work queued from other threads must never take the main loop down with it.
    try {
        (*work)();
    } catch (const std::exception& e) {
        report_failure("main thread work failed", e.what());
    } catch (...) {
        report_failure("main thread work failed", "unknown exception");
    }
}

WebKitSettings* page_settings() {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_html5_local_storage(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    return settings;
}

constexpr double kMemoryPollSeconds = 300;

WebKitWebContext* new_page_context() {
    auto data = std::filesystem::path(g_get_user_data_dir()) / identity::kAppId / "webkit";
    auto cache = std::filesystem::path(g_get_user_cache_dir()) / identity::kAppId / "webkit";
    // WebKit would make these 0755; the pages' storage is the user's alone. A failure here
    // leaves it to WebKit, which says so itself.
    create_private_directories(data);
    create_private_directories(cache);
    // A persistent data store (local storage survives restarts) in the application's folders.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // The pages are small and live for the whole session: measuring their memory every 30 s
    // (a parse of the process's whole memory map) costs more idle time than it can save.
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryPollSeconds);
    webkit_website_data_manager_set_memory_pressure_settings(pressure);
    auto* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                        "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    g_object_unref(manager);
    // Every page is a small local document: no memory spent on a browsing cache.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Before the first web view, which starts the first web process.
    enable_page_sandbox(context);
    register_page_scheme(context);
    return context;
}

// A page loaded as its window is shown stays out of sight until it has loaded: WebKit holds
// the main loop for up to half a second waiting for a newly shown view's first picture, and
// until the page has its files (which this loop serves) there is none to wait for.
void on_first_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_first_load_changed),
                                         nullptr);
    gtk_widget_show(GTK_WIDGET(view));
}

void show_view_once_loaded(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_first_load_changed), nullptr);
}

void make_transparent(GtkWidget* window) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
    // The window draws no background of its own; the page's transparent parts show through.
    gtk_widget_set_app_paintable(window, TRUE);
}

// Physical from logical for a window: GTK 3 scales by whole factors.
int32_t to_physical(double logical, int scale) {
    return int32_t(std::lround(logical * scale));
}

}  // namespace

GtkApp::GtkApp(GtkAppOptions options)
    : options_(options), system_language_(process_language_tag()) {
    register_embedded_resources();
    context_ = new_page_context();
    accent_.read_theme_colour();
    tray_.start();
}

GtkApp::~GtkApp() {
    // Blocking work ends first (it may publish events and use the state), then the state,
    // whose steps the scheduler must not run any more. Downloads give up when they see the
    // end coming.
    begin_ending();
    blocking_threads_.join();
    background_.finish();
    release_managed_state();
    std::vector<GtkWidget*> windows;
    for (auto& [label, w] : windows_) windows.push_back(w->window);
    for (GtkWidget* window : windows) gtk_widget_destroy(window);
    g_object_unref(context_);
}

void GtkApp::run_on_main(std::function<void()> work) {
    // An idle source on the default context: thread-safe, and it never waits for the loop.
    auto* boxed = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            run_boxed(data);
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkApp::run_in_background(std::function<void()> work) {
    background_.post(std::move(work));
}

Result<PageWindow*> GtkApp::find(const std::string& label) const {
    auto it = windows_.find(label);
    if (it == windows_.end()) return fail(fmt::format("window not found: {}", label));
    return it->second.get();
}

bool GtkApp::has_window(const std::string& label) const {
    return windows_.count(label) > 0;
}

Status GtkApp::create_window(const WindowSpec& spec) {
    if (has_window(spec.label))
        return fail(fmt::format("a window with label `{}` already exists", spec.label));
    auto w = std::make_unique<PageWindow>();
    w->spec = spec;
    w->size = {spec.width, spec.height};
    w->owner = this;
    w->link = {this, spec.label, nullptr, &blocking_threads_, {}};

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = window;
    GtkWindow* gw = GTK_WINDOW(window);
    gtk_window_set_title(gw, spec.title.c_str());
    gtk_window_set_resizable(gw, FALSE);
    gtk_window_set_decorated(gw, spec.decorations);
    gtk_window_set_keep_above(gw, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(gw, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(gw, spec.skip_taskbar);
    gtk_window_set_focus_on_map(gw, TRUE);
    gtk_window_set_accept_focus(gw, TRUE);
    gtk_window_set_role(gw, spec.label.c_str());
    // Not resizable: the window takes its content's requested size as its inner size.
    w->content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_size_request(w->content, int(std::lround(spec.width)),
                                int(std::lround(spec.height)));
    if (spec.transparent) make_transparent(window);
    gtk_container_add(GTK_CONTAINER(window), w->content);
    gtk_widget_show(w->content);

    g_signal_connect(window, "delete-event", G_CALLBACK(PageWindowSignals::on_delete), w.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(PageWindowSignals::on_focus_in), w.get());
    g_signal_connect(window, "focus-out-event", G_CALLBACK(PageWindowSignals::on_focus_out),
                     w.get());
    g_signal_connect(window, "destroy", G_CALLBACK(PageWindowSignals::on_destroy), w.get());
    if (spec.hide_on_escape) {
        hide_on_escape(window);
        // A popup (one that hides when it loses the focus) also hears of clicks outside it,
        // which some desktops do not turn into a focus loss; they go the same way.
        PageWindow* popup = w.get();
        report_outside_clicks(
            window,
            [popup] {
                return popup->focus_handler && !gtk_window_get_decorated(GTK_WINDOW(popup->window));
            },
            [popup] { PageWindowSignals::on_focus_out(nullptr, nullptr, popup); });
    }

    // The native window exists from creation on (hidden), so the desktop can see its title.
    gtk_widget_realize(window);
    PageWindow& created = *w;
    windows_.emplace(spec.label, std::move(w));
    if (spec.page_load == PageLoad::AtCreation) return load_page(created);
    return {};
}

Status GtkApp::load_page(PageWindow& w) {
    WebKitUserContentManager* content = new_bridge_content_manager(&w.link);
    WebKitSettings* settings = page_settings();
    GObject* view_object;
    if (first_view_ && options_.share_web_process) {
        // Related views share the first view's web content process.
        view_object =
            G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                  "user-content-manager", content, "settings", settings, nullptr));
    } else {
        view_object =
            G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                  "user-content-manager", content, "settings", settings, nullptr));
    }
    g_object_unref(content);
    g_object_unref(settings);
    if (!view_object) return fail("the web view could not be created");
    WebKitWebView* view = WEBKIT_WEB_VIEW(view_object);
    w.view = view;
    w.link.view = view;
    install_navigation_policy(view, &w.link);
    follow_page_loads(view, &w.link);
    if (w.spec.transparent) {
        GdkRGBA clear = {0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    gtk_box_pack_start(GTK_BOX(w.content), GTK_WIDGET(view), TRUE, TRUE, 0);
    if (w.spec.page_load == PageLoad::OnFirstShow)
        show_view_once_loaded(view);
    else
        gtk_widget_show(GTK_WIDGET(view));
    if (!first_view_) first_view_ = view;
    webkit_web_view_load_uri(view, page_url(w.spec.url).c_str());
    return {};
}

void GtkApp::forget_window(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    PageWindow* w = it->second.get();
    focus_loss_hides_.cancel(label);
    if (w->view) {
        g_signal_handlers_disconnect_by_data(w->view, &w->link);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(w->view),
                                             &w->link);
    }
    g_signal_handlers_disconnect_by_data(w->window, w);
    if (w->view && first_view_ == w->view) {
        first_view_ = nullptr;
        for (auto& [other_label, other] : windows_)
            if (other_label != label && other->view) {
                first_view_ = other->view;
                break;
            }
    }
    windows_.erase(it);
}

Status GtkApp::show_window(const std::string& label) {
    PageWindow* w = TRY(find(label));
    focus_loss_hides_.cancel(label);
    if (!w->view && w->spec.page_load == PageLoad::OnFirstShow)
        if (Status loaded = load_page(*w); !loaded) return loaded;
    gtk_widget_show(w->window);
    return {};
}

Status GtkApp::hide_window(const std::string& label) {
    PageWindow* w = TRY(find(label));
    if (label == losing_focus_) {
        focus_loss_hides_.hide_later(label, [this, label] {
            if (auto later = find(label)) gtk_widget_hide((*later)->window);
        });
        return {};
    }
    focus_loss_hides_.cancel(label);
    gtk_widget_hide(w->window);
    return {};
}

Status GtkApp::focus_window(const std::string& label) {
    PageWindow* w = TRY(find(label));
    // Focusing never shows a hidden window; showing is the owner's decision.
    if (gtk_widget_get_visible(w->window)) gtk_window_present(GTK_WINDOW(w->window));
    return {};
}

Status GtkApp::set_always_on_top(const std::string& label, bool on_top) {
    PageWindow* w = TRY(find(label));
    gtk_window_set_keep_above(GTK_WINDOW(w->window), on_top);
    return {};
}

Status GtkApp::set_position(const std::string& label, PhysicalPosition position) {
    PageWindow* w = TRY(find(label));
    double scale = gtk_widget_get_scale_factor(w->window);
    move_window(w->window, int(std::lround(position.x / scale)),
                int(std::lround(position.y / scale)));
    return {};
}

Status GtkApp::set_logical_position(const std::string& label, LogicalPosition position) {
    PageWindow* w = TRY(find(label));
    move_window(w->window, int(std::lround(position.x)), int(std::lround(position.y)));
    return {};
}

Status GtkApp::set_size(const std::string& label, LogicalSize size) {
    PageWindow* w = TRY(find(label));
    if (size.width <= 0 || size.height <= 0)
        return fail(fmt::format("invalid size {} x {}", size.width, size.height));
    w->size = size;
    int width = int(std::lround(size.width)), height = int(std::lround(size.height));
    gtk_widget_set_size_request(w->content, width, height);
    gtk_window_resize(GTK_WINDOW(w->window), width, height);
    return {};
}

Status GtkApp::set_title(const std::string& label, const std::string& title) {
    PageWindow* w = TRY(find(label));
    gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
    return {};
}

Result<PhysicalSize> GtkApp::inner_size(const std::string& label) const {
    PageWindow* w = TRY(find(label));
    int scale = gtk_widget_get_scale_factor(w->window);
    GtkWidget* content = w->content;
    // A shown window reports what it really got; a hidden one the size it will take.
    if (gtk_widget_get_mapped(content))
        return PhysicalSize{uint32_t(gtk_widget_get_allocated_width(content) * scale),
                            uint32_t(gtk_widget_get_allocated_height(content) * scale)};
    return PhysicalSize{uint32_t(to_physical(w->size.width, scale)),
                        uint32_t(to_physical(w->size.height, scale))};
}

Result<PhysicalSize> GtkApp::outer_size(const std::string& label) const {
    PageWindow* w = TRY(find(label));
    GdkWindow* gdk = gtk_widget_get_window(w->window);
    if (!gdk || !gtk_widget_get_mapped(w->window)) return inner_size(label);
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    int scale = gtk_widget_get_scale_factor(w->window);
    return PhysicalSize{uint32_t(frame.width * scale), uint32_t(frame.height * scale)};
}

Result<PhysicalPosition> GtkApp::inner_position(const std::string& label) const {
    PageWindow* w = TRY(find(label));
    int scale = gtk_widget_get_scale_factor(w->window);
    GdkWindow* gdk = gtk_widget_get_window(w->content);
    if (!gdk) return PhysicalPosition{};
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    return PhysicalPosition{x * scale, y * scale};
}

Result<double> GtkApp::scale_factor(const std::string& label) const {
    PageWindow* w = TRY(find(label));
    return double(gtk_widget_get_scale_factor(w->window));
}

Result<bool> GtkApp::is_visible(const std::string& label) const {
    PageWindow* w = TRY(find(label));
    return bool(gtk_widget_get_visible(w->window));
}

Status GtkApp::start_dragging(const std::string& label) {
    PageWindow* w = TRY(find(label));
    if (!gtk_widget_get_visible(w->window))
        return fail(fmt::format("window {} is not shown", label));
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w->window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail("no pointer to drag with");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(w->window), 1, x, y, gtk_get_current_event_time());
    return {};
}

void GtkApp::set_close_handler(const std::string& label, std::function<void()> handler) {
    if (auto w = find(label)) (*w)->close_handler = std::move(handler);
}

void GtkApp::set_focus_handler(const std::string& label, std::function<void(bool)> handler) {
    if (auto w = find(label)) (*w)->focus_handler = std::move(handler);
}

std::vector<Monitor> GtkApp::monitors() const {
    return gdk_monitors();
}
std::optional<Monitor> GtkApp::primary_monitor() const {
    return gdk_primary_monitor();
}
std::optional<Monitor> GtkApp::monitor_from_point(double x, double y) const {
    return gdk_monitor_at(x, y);
}
std::optional<MainScreen> GtkApp::main_screen() const {
    return gdk_main_screen();
}

bool GtkApp::has_tray(const std::string& id) const {
    return id == identity::kTrayId;
}

#define TANDLET_REQUIRE_TRAY(id) \
    if (!has_tray(id)) return fail(fmt::format("tray icon not found: {}", id))

Status GtkApp::set_tray_image(const std::string& id, const RgbaImage& image) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.set_image(image);
    return {};
}

Status GtkApp::set_tray_title(const std::string& id, const std::optional<std::string>& title) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.set_title(title);
    return {};
}

Status GtkApp::set_tray_tooltip(const std::string& id, const std::string& tooltip) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.set_tooltip(tooltip);
    return {};
}

Status GtkApp::set_tray_menu(const std::string& id, const Menu& menu) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.set_menu(menu);
    return {};
}

#undef TANDLET_REQUIRE_TRAY

void GtkApp::set_tray_countdown(const std::string& id,
                                const std::optional<TrayCountdown>& countdown) {
    if (has_tray(id)) tray_.set_countdown(countdown);
}

void GtkApp::set_tray_pet(const std::string& id, const RgbaImage& pet) {
    if (has_tray(id)) tray_.set_pet(pet);
}

std::optional<LogicalPosition> GtkApp::pointer_position() const {
    PhysicalPosition pointer = gdk_pointer_position();
    return LogicalPosition{double(pointer.x), double(pointer.y)};
}

void GtkApp::set_tray_handler(const std::string& id,
                              std::function<void(const TrayEvent&)> handler) {
    if (!has_tray(id)) return;
    tray_.set_handler([this, handler = std::move(handler)](const TrayEvent& event) {
        // The click decides about a window that just lost focus to the panel.
        focus_loss_hides_.tray_clicked();
        if (handler) handler(event);
    });
}

void GtkApp::set_menu_handler(std::function<void(const std::string&)> handler) {
    tray_.set_menu_handler(std::move(handler));
}

Result<std::filesystem::path> GtkApp::config_dir() const {
    return user_config_dir();
}

Result<std::filesystem::path> GtkApp::data_dir() const {
    return user_data_dir();
}

Result<std::filesystem::path> GtkApp::state_dir() const {
    return user_state_dir();
}

int64_t GtkApp::wall_ms() const {
    return g_get_real_time() / 1000;
}

int64_t GtkApp::monotonic_ms() const {
    return g_get_monotonic_time() / 1000;
}

Status GtkApp::open_url(const std::string& url) {
    GError* error = nullptr;
    GAppLaunchContext* launch = g_app_launch_context_new();
    if (options_.own_jit_switch) g_app_launch_context_unsetenv(launch, kJitSwitch);
    const bool launched = g_app_info_launch_default_for_uri(url.c_str(), launch, &error);
    g_object_unref(launch);
    if (!launched) {
        std::string text = error ? error->message : "no handler";
        if (error) g_error_free(error);
        return fail(fmt::format("Failed to open {}: {}", url, text));
    }
    return {};
}

void GtkApp::exit(int code) {
    exit_code_ = code;
    // The loop ends after the current handler; run() then ends the process with the code.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) -> gboolean {
            if (GApplication* application = g_application_get_default())
                g_application_quit(application);
            else
                gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

void GtkApp::restart() {
    // Start the program file that now sits at our path, so a freshly installed update is the
    // one that runs; the running image (/proc/self/exe) is the fallback.
    std::error_code ec;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted))
        path.resize(path.size() - kDeleted.size());
    std::fflush(nullptr);
    // The new program decides about the JIT switch afresh, from the user's environment.
    std::vector<char*> env = environment_for_programs(environ, options_.own_jit_switch);
    if (!ec && !path.empty()) {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execve(path.c_str(), argv, env.data());
    }
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    ::execve(self, argv, env.data());
    report_failure("restart failed", std::strerror(errno));
}

void GtkApp::watch_accent_color(std::function<void()> changed) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    accent_.start(bus, std::move(changed));
    if (bus) g_object_unref(bus);
}

Status GtkApp::deliver(const std::string& name, const Json& payload, const EventTarget& target) {
    std::string script = event_script(name, payload);
    if (g_main_context_is_owner(g_main_context_default())) {
        deliver_on_main(name, script, target);
    } else {
        run_on_main([this, name, script = std::move(script), target] {
            deliver_on_main(name, script, target);
        });
    }
    return {};
}

void GtkApp::deliver_on_main(const std::string& name, const std::string& script,
                             const EventTarget& target) {
    // Only to pages that listen: a script run in a page that ignores the event still costs
    // its web process the work.
    for (auto& [label, w] : windows_) {
        if (target && *target != label) continue;
        if (!w->view || !w->link.listening.contains(name)) continue;
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), gssize(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

WebKitWebView* GtkApp::web_view(const std::string& label) const {
    auto w = find(label);
    return w ? (*w)->view : nullptr;
}

GtkWindow* GtkApp::gtk_window(const std::string& label) const {
    auto w = find(label);
    return w ? GTK_WINDOW((*w)->window) : nullptr;
}

}  // namespace tandlet::platform::gtk
