/*
 * Plays a whole desktop in memory: requests change plain members and queries read them back, so no
 * display is needed. Window calls look up their state by label and fail when it is unknown; tray
 * calls that return a status check the id in the same way. Driver calls stand in for the user and
 * the system by changing that state or running the stored handlers at once, while moving the focus
 * queues its notice for the next drain. The work queue, notifier, accent colour and language have
 * their own mutexes. Windows, monitors and the tray have none, so their callers must not overlap
 * across threads.
 */
#include "platform/headless/headless_app.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

namespace tandlet::platform::headless {

namespace {

int64_t real_wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The right and bottom edges are excluded, so monitors side by side never both claim a point: one
// at x 0 with width 1920 holds 1919.5, and 1920 belongs to its neighbour.
bool contains(const Monitor& m, double x, double y) {
    return x >= m.position.x && y >= m.position.y && x < m.position.x + double(m.size.width) &&
           y < m.position.y + double(m.size.height);
}

}  // namespace

// Creating the pet does not show it; order_front does. A second call just replaces the image.
Status HeadlessDesktopPet::create(const RgbaImage& image) {
    exists_ = true;
    image_ = image;
    return {};
}

// The frame's y is its lower edge, with y growing upwards. For a height of 120, a top left of
// (100, 500) gives a frame at (100, 380).
void HeadlessDesktopPet::set_top_left(double x, double y) {
    frame_.x = x;
    frame_.y = y - frame_.height;
}

// Each request is counted, whatever its outcome. A denial is a successful answer of false; only
// Permission::Error leaves the switch and becomes a failure.
Result<bool> HeadlessNotifier::request_authorization() {
    std::lock_guard lock(mutex_);
    authorization_requests_++;
    switch (permission_) {
        case Permission::Granted:
            return true;
        case Permission::Denied:
            return false;
        case Permission::Error:
            break;
    }
    return fail("The notification service did not answer");
}

// Both vectors grow under the same lock, so an index into posted_ is valid in answered_ too. The
// notification is recorded whatever the permission is.
Status HeadlessNotifier::post(const Notification& notification) {
    std::lock_guard lock(mutex_);
    posted_.push_back(notification);
    if (log_) log_->add("notify " + notification.title);
    answered_.push_back(false);
    return {};
}

Status HeadlessNotifier::pick_action(size_t index, const std::string& action) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (index >= posted_.size())
            return fail(ErrorKind::NotFound, fmt::format("no notification {}", index));
        // A reference into posted_, good only while the lock is held: a later post may move the
        // elements.
        const Notification& n = posted_[index];
        bool offered = false;
        for (const auto& a : n.actions) offered = offered || a.id == action;
        if (!offered)
            return fail(ErrorKind::NotFound,
                        fmt::format("notification {} has no action `{}`", index, action));
        // One answer per notification: after any action was picked, a different one is refused as
        // well.
        if (answered_[index])
            return fail(ErrorKind::InvalidArgument,
                        fmt::format("notification {} was answered already", index));
        // Marked before the handler runs, so a handler that picks again on the same notification
        // gets the error instead of recursing.
        answered_[index] = true;
        // Copied, because the handler is called after the lock is released and `n` may no longer
        // be valid by then.
        handler = n.on_action;
    }
    // Outside the lock: the handler may post another notification.
    if (handler) handler(action);
    return {};
}

void HeadlessNotifier::set_log(DesktopLog* log) {
    std::lock_guard lock(mutex_);
    log_ = log;
}

void HeadlessNotifier::set_permission(Permission permission) {
    std::lock_guard lock(mutex_);
    permission_ = permission;
}

int HeadlessNotifier::authorization_requests() const {
    std::lock_guard lock(mutex_);
    return authorization_requests_;
}

std::vector<Notification> HeadlessNotifier::posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
}

// Both virtual clocks start near the real wall time and from then on move only through set_clocks
// and advance.
HeadlessApp::HeadlessApp(std::filesystem::path config_dir, std::filesystem::path data_dir)
    : config_dir_(std::move(config_dir)),
      data_dir_(std::move(data_dir)),
      wall_ms_(real_wall_ms()),
      mono_ms_(real_wall_ms()) {
    // The configured tray icon exists from the build on, with its tooltip.
    tray_.tooltip = "Tandlet";
    // The log comes from a default member initialiser, so it already exists when this body runs.
    notifier_.set_log(desktop_log_.get());
}

// Only queues, even when called on the main thread: the work waits until the owner calls
// drain_main_queue.
void HeadlessApp::run_on_main(std::function<void()> work) {
    std::lock_guard lock(queue_mutex_);
    main_queue_.push_back(std::move(work));
}

// Runs work in the order it was queued, including what that work queues itself, until nothing is
// left. Work that queues itself again without end would keep this from returning.
void HeadlessApp::drain_main_queue() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue_mutex_);
            if (main_queue_.empty()) return;
            // Taken off the queue under the lock but run outside it, since the work may call
            // run_on_main, which locks the same mutex.
            work = std::move(main_queue_.front());
            main_queue_.pop_front();
        }
        work();
    }
}

// The pointer leads into a std::map, whose elements do not move when others are added or removed.
// It stays good until this window is erased.
Result<WindowState*> HeadlessApp::find(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return fail(fmt::format("window not found: {}", label));
    return &it->second;
}

Result<const WindowState*> HeadlessApp::find(const std::string& label) const {
    auto it = windows_.find(label);
    if (it == windows_.end()) return fail(fmt::format("window not found: {}", label));
    return &it->second;
}

bool HeadlessApp::has_window(const std::string& label) const {
    return windows_.count(label) > 0;
}

Status HeadlessApp::create_window(const WindowSpec& spec) {
    if (has_window(spec.label))
        return fail(fmt::format("a window with label `{}` already exists", spec.label));
    // A new window starts hidden and without focus. Title, size and always-on-top are copied out
    // of the spec because later calls change them, while `spec` keeps what was asked for.
    WindowState state;
    state.spec = spec;
    state.title = spec.title;
    state.always_on_top = spec.always_on_top;
    state.size = {spec.width, spec.height};
    windows_.emplace(spec.label, std::move(state));
    return {};
}

Status HeadlessApp::show_window(const std::string& label) {
    auto w = TRY(find(label));
    w->visible = true;
    return {};
}

Status HeadlessApp::hide_window(const std::string& label) {
    auto w = TRY(find(label));
    w->visible = false;
    // A hidden window cannot keep the focus. The focus handler is not called for this.
    w->focused = false;
    return {};
}

Status HeadlessApp::focus_window(const std::string& label) {
    auto w = TRY(find(label));
    // Focus moves: the window that had it hears of the loss from the event loop, as on a desktop.
    for (auto& [other_label, other] : windows_) {
        // Focusing the window that already has the focus therefore queues no loss.
        if (other_label == label || !other.focused) continue;
        other.focused = false;
        if (other.focus_handler) {
            // The queued work holds its own copy of the handler, so it can still run if the window
            // has been erased before the drain.
            auto handler = other.focus_handler;
            run_on_main([handler] { handler(false); });
        }
    }
    w->focused = true;
    return {};
}

Status HeadlessApp::set_always_on_top(const std::string& label, bool on_top) {
    auto w = TRY(find(label));
    w->always_on_top = on_top;
    return {};
}

Status HeadlessApp::set_position(const std::string& label, PhysicalPosition position) {
    auto w = TRY(find(label));
    w->position = position;
    return {};
}

Status HeadlessApp::set_logical_position(const std::string& label, LogicalPosition position) {
    auto w = TRY(find(label));
    // The scale is that of the monitor the window is on before the move. At a scale of 1.5, (100,
    // 33) becomes (150, 50), as 49.5 is rounded away from zero.
    double s = scale_for(*w);
    w->position = {int32_t(std::lround(position.x * s)), int32_t(std::lround(position.y * s))};
    return {};
}

Status HeadlessApp::set_size(const std::string& label, LogicalSize size) {
    auto w = TRY(find(label));
    w->size = size;
    return {};
}

Status HeadlessApp::set_title(const std::string& label, const std::string& title) {
    auto w = TRY(find(label));
    w->title = title;
    return {};
}

// The monitor under the window's top left corner decides, then the primary monitor, and with
// neither the scale is 1.0.
double HeadlessApp::scale_for(const WindowState& window) const {
    auto m = monitor_from_point(window.position.x, window.position.y);
    if (!m) m = primary_monitor();
    return m ? m->scale_factor : 1.0;
}

// Computed on each call, so moving a window can change its physical size: a logical width of 300
// is 450 at a scale of 1.5 and 600 at 2.
Result<PhysicalSize> HeadlessApp::inner_size(const std::string& label) const {
    auto w = TRY(find(label));
    double s = scale_for(*w);
    return PhysicalSize{uint32_t(std::lround(w->size.width * s)),
                        uint32_t(std::lround(w->size.height * s))};
}

Result<PhysicalSize> HeadlessApp::outer_size(const std::string& label) const {
    // No frame is drawn in memory: the outer size is the inner size.
    return inner_size(label);
}

Result<PhysicalPosition> HeadlessApp::inner_position(const std::string& label) const {
    auto w = TRY(find(label));
    return w->position;
}

Result<double> HeadlessApp::scale_factor(const std::string& label) const {
    auto w = TRY(find(label));
    return scale_for(*w);
}

Result<bool> HeadlessApp::is_visible(const std::string& label) const {
    auto w = TRY(find(label));
    return w->visible;
}

Status HeadlessApp::start_dragging(const std::string& label) {
    // Nothing is dragged; the lookup is there so that an unknown label still fails.
    TRY(find(label));
    return {};
}

// There is no status to return, so an unknown label is ignored and the handler dropped. The window
// must be created first.
void HeadlessApp::set_close_handler(const std::string& label, std::function<void()> handler) {
    if (auto w = find(label)) (*w)->close_handler = std::move(handler);
}

void HeadlessApp::set_focus_handler(const std::string& label, std::function<void(bool)> handler) {
    if (auto w = find(label)) (*w)->focus_handler = std::move(handler);
}

// With a handler the window stays and the handler decides what happens; without one it is erased.
Status HeadlessApp::request_close(const std::string& label) {
    auto w = TRY(find(label));
    if (w->close_handler) {
        // Runs from a copy, so the handler may replace itself through set_close_handler while it
        // is running.
        auto handler = w->close_handler;
        handler();
    } else {
        windows_.erase(label);
    }
    return {};
}

Status HeadlessApp::lose_focus(const std::string& label) {
    auto w = TRY(find(label));
    w->focused = false;
    if (w->focus_handler) {
        auto handler = w->focus_handler;
        // Called before this returns, unlike the loss caused by focus_window, which waits in the
        // main queue.
        handler(false);
    }
    return {};
}

std::vector<Monitor> HeadlessApp::monitors() const {
    return monitors_;
}

std::optional<Monitor> HeadlessApp::primary_monitor() const {
    for (const auto& m : monitors_)
        if (m.primary) return m;
    return std::nullopt;
}

// Where monitors overlap, the first in the list wins. A point outside all of them gives nothing,
// and scale_for then turns to the primary monitor.
std::optional<Monitor> HeadlessApp::monitor_from_point(double x, double y) const {
    for (const auto& m : monitors_)
        if (contains(m, x, y)) return m;
    return std::nullopt;
}

std::optional<MainScreen> HeadlessApp::main_screen() const {
    return main_screen_;
}

void HeadlessApp::set_monitors(std::vector<Monitor> monitors) {
    monitors_ = std::move(monitors);
}
void HeadlessApp::set_main_screen(std::optional<MainScreen> screen) {
    main_screen_ = std::move(screen);
}

// There is exactly one tray icon, under this fixed id.
bool HeadlessApp::has_tray(const std::string& id) const {
    return id == "tandlet-tray";
}

// Returns from the method that uses it, so an unknown id fails before any tray state changes.
#define TANDLET_REQUIRE_TRAY(id) \
    if (!has_tray(id)) return fail(fmt::format("tray icon not found: {}", id))

Status HeadlessApp::set_tray_image(const std::string& id, const RgbaImage& image) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.image = image;
    // Counts calls, not different pictures: setting the same image twice adds two.
    tray_.images_set++;
    return {};
}

Status HeadlessApp::set_tray_title(const std::string& id, const std::optional<std::string>& title) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.title = title;
    return {};
}

Status HeadlessApp::set_tray_tooltip(const std::string& id, const std::string& tooltip) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.tooltip = tooltip;
    return {};
}

Status HeadlessApp::set_tray_menu(const std::string& id, const Menu& menu) {
    TANDLET_REQUIRE_TRAY(id);
    tray_.menu = menu;
    return {};
}

#undef TANDLET_REQUIRE_TRAY

void HeadlessApp::set_tray_handler(const std::string& id,
                                   std::function<void(const TrayEvent&)> handler) {
    if (has_tray(id)) tray_.handler = std::move(handler);
}

void HeadlessApp::set_menu_handler(std::function<void(const std::string&)> handler) {
    menu_handler_ = std::move(handler);
}

void HeadlessApp::tray_event(const TrayEvent& event) {
    // Runs the handler directly on the caller's thread. Without one the event is dropped.
    if (tray_.handler) tray_.handler(event);
}

void HeadlessApp::menu_event(const std::string& id) {
    if (menu_handler_) menu_handler_(id);
}

std::optional<AccentColor> HeadlessApp::accent_color() {
    std::lock_guard lock(accent_mutex_);
    return accent_;
}

void HeadlessApp::set_accent(std::optional<AccentColor> accent) {
    std::lock_guard lock(accent_mutex_);
    accent_ = accent;
}

std::string HeadlessApp::system_language() const {
    std::lock_guard lock(language_mutex_);
    return system_language_;
}

void HeadlessApp::set_system_language(std::string tag) {
    std::lock_guard lock(language_mutex_);
    system_language_ = std::move(tag);
}

Status HeadlessApp::open_url(const std::string& url) {
    opened_urls_.push_back(url);
    return {};
}

// An empty argument leaves that clock alone, so a test can make the wall clock jump while
// monotonic time stands still.
void HeadlessApp::set_clocks(std::optional<int64_t> wall_ms, std::optional<int64_t> mono_ms) {
    if (wall_ms) wall_ms_ = *wall_ms;
    if (mono_ms) mono_ms_ = *mono_ms;
}

// Moves both clocks by the same amount. Each addition is atomic by itself, but a reader on another
// thread may see one clock moved and not yet the other.
void HeadlessApp::advance(int64_t ms) {
    wall_ms_ += ms;
    mono_ms_ += ms;
}

// The event goes nowhere; only success or failure is reported, so a test can try the failure path
// through set_emit_fails.
Status HeadlessApp::deliver(const std::string&, const Json&, const EventTarget&) {
    if (emit_fails_) return fail("event delivery failed");
    return {};
}

}  // namespace tandlet::platform::headless
