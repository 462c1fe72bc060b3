// The real program with the accessibility bridge on, seen the way a screen reader sees it:
// over AT-SPI. Its windows are found by their names; the tray menu and the panel's click
// bring up the settings, activity and timer windows; Escape takes the timer popover away;
// the settings page reaches assistive tools with its tab list and can be worked from them.
#include <atspi/atspi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus_peer.h"
#include "main_loop.h"
#include "platform/gtk/sni_tray.h"

namespace tandlet::desktop_test {
namespace {

using platform::gtk::SniTray;

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

std::string name_of(AtspiAccessible* accessible) {
    gchar* name = atspi_accessible_get_name(accessible, nullptr);
    std::string out = name ? name : "";
    g_free(name);
    return out;
}

AtspiRole role_of(AtspiAccessible* accessible) {
    return atspi_accessible_get_role(accessible, nullptr);
}

bool has_state(AtspiAccessible* accessible, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    bool has = states && atspi_state_set_contains(states, state);
    if (states) g_object_unref(states);
    return has;
}

std::vector<Accessible> children_of(AtspiAccessible* accessible) {
    std::vector<Accessible> out;
    gint n = atspi_accessible_get_child_count(accessible, nullptr);
    for (gint i = 0; i < n; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, nullptr))
            out.emplace_back(child);
    return out;
}

// The first accessible below `root` (depth first, at most `depth` levels) that `match` takes.
Accessible find(AtspiAccessible* root, const std::function<bool(AtspiAccessible*)>& match,
                int depth = 12) {
    if (depth == 0) return nullptr;
    for (auto& child : children_of(root)) {
        if (match(child.get())) return std::move(child);
        if (auto found = find(child.get(), match, depth - 1)) return found;
    }
    return nullptr;
}

// Writes the tree below `root` into `out`, one accessible a line: role and name.
void dump(AtspiAccessible* root, std::string& out, int depth = 0) {
    if (depth > 14) return;
    gchar* role = atspi_accessible_get_role_name(root, nullptr);
    out += std::string(size_t(depth) * 2, ' ') + (role ? role : "?") + " \"" + name_of(root) +
           "\"" + (has_state(root, ATSPI_STATE_SHOWING) ? " showing" : "") + "\n";
    g_free(role);
    for (auto& child : children_of(root)) dump(child.get(), out, depth + 1);
}

// The program under test, started with the accessibility bridge on (the test runner turns it
// off for every other desktop test) and stopped at the end.
class Program {
  public:
    explicit Program(const char* path) : home_(g_dir_make_tmp("tandlet-a11y-XXXXXX", nullptr)) {
        gchar** env = g_get_environ();
        env = g_environ_unsetenv(env, "NO_AT_BRIDGE");
        // Settings and history of its own: no test sees what another one saved.
        if (home_) {
            std::string config = std::string(home_) + "/config",
                        data = std::string(home_) + "/data";
            env = g_environ_setenv(env, "XDG_CONFIG_HOME", config.c_str(), TRUE);
            env = g_environ_setenv(env, "XDG_DATA_HOME", data.c_str(), TRUE);
        }
        gchar* argv[] = {const_cast<gchar*>(path), nullptr};
        GError* error = nullptr;
        if (!g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_,
                           &error)) {
            ADD_FAILURE() << "cannot start " << path << ": " << error->message;
            g_error_free(error);
        }
        g_strfreev(env);
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            g_spawn_close_pid(pid_);
        }
        if (home_) {
            std::error_code ignored;
            std::filesystem::remove_all(home_, ignored);
            g_free(home_);
        }
    }
    GPid pid() const { return pid_; }

  private:
    gchar* home_;
    GPid pid_ = 0;
};

// The program's application on the accessibility bus, found by its process.
Accessible application_of(GPid pid) {
    Accessible desktop(atspi_get_desktop(0));
    for (auto& app : children_of(desktop.get()))
        if (atspi_accessible_get_process_id(app.get(), nullptr) == guint(pid))
            return std::move(app);
    return nullptr;
}

// The top-level window named `name`, when it is on screen.
Accessible shown_window(AtspiAccessible* app, const std::string& name) {
    for (auto& window : children_of(app))
        if (name_of(window.get()) == name && has_state(window.get(), ATSPI_STATE_SHOWING))
            return std::move(window);
    return nullptr;
}

// Waits (spinning the loop, so that the stand-in panel answers) until `found` gives something.
Accessible wait_for(const std::function<Accessible()>& found,
                    std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    Accessible result;
    spin_until(
        [&] {
            result = found();
            if (!result) g_usleep(50'000);
            return result != nullptr;
        },
        limit);
    return result;
}

class AccessibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 0 the first time, 1 when this process already is connected.
        ASSERT_LE(atspi_init(), 1) << "no accessibility bus";
        // A stand-in panel: the tray registers with it and is clicked through it.
        watcher_.serve("/StatusNotifierWatcher", kWatcherXml,
                       [this](const std::string& method, GVariant* parameters,
                              const std::string& sender) -> GVariant* {
                           if (method == "RegisterStatusNotifierItem") {
                               const char* service = nullptr;
                               g_variant_get(parameters, "(&s)", &service);
                               item_ = service && service[0] == '/' ? sender : service;
                           }
                           return nullptr;
                       });
        ASSERT_TRUE(watcher_.own("org.kde.StatusNotifierWatcher"));
        program_ = std::make_unique<Program>(TANDLET_PROGRAM);
        ASSERT_TRUE(spin_until([&] { return !item_.empty(); })) << "the tray never registered";
        app_ = wait_for([&] { return application_of(program_->pid()); });
        ASSERT_TRUE(app_) << "the program never reached the accessibility bus";
    }
    void TearDown() override {
        if (HasFailure() && app_) {
            std::string tree;
            dump(app_.get(), tree);
            ADD_FAILURE() << "accessibility tree:\n" << tree;
        }
        program_.reset();
        watcher_.release("org.kde.StatusNotifierWatcher");
    }

    void menu(const std::string& label) {
        int32_t id = dbusmenu_item_id(watcher_, item_, label);
        ASSERT_GT(id, 0) << label;
        GVariant* sent = watcher_.call(
            item_, SniTray::kMenuPath, "com.canonical.dbusmenu", "Event",
            g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr);
        if (sent) g_variant_unref(sent);
    }
    void click_tray() {
        GVariant* done = watcher_.call(item_, SniTray::kItemPath, "org.kde.StatusNotifierItem",
                                       "Activate", g_variant_new("(ii)", 640, 12), nullptr);
        if (done) g_variant_unref(done);
    }
    Accessible window(const std::string& name) {
        return wait_for([&] { return shown_window(app_.get(), name); });
    }

    BusPeer watcher_;
    std::string item_;
    std::unique_ptr<Program> program_;
    Accessible app_;
};

TEST_F(AccessibilityTest, WindowsAreFoundByNameAndTheSettingsTabsAreATabList) {
    menu("Settings");
    Accessible settings = window("Tandlet Settings");
    ASSERT_TRUE(settings);
    EXPECT_EQ(role_of(settings.get()), ATSPI_ROLE_FRAME);

    Accessible tabs = wait_for([&] {
        return find(settings.get(), [](AtspiAccessible* a) {
            return role_of(a) == ATSPI_ROLE_PAGE_TAB_LIST && name_of(a) == "Settings sections";
        });
    });
    ASSERT_TRUE(tabs) << "the page's tab list is not there";
    std::vector<std::string> names;
    for (auto& tab : children_of(tabs.get()))
        if (role_of(tab.get()) == ATSPI_ROLE_PAGE_TAB) names.push_back(name_of(tab.get()));
    EXPECT_EQ(names, (std::vector<std::string>{"BUDDY", "FOCUS", "SYSTEM"}));

    menu("Activity");
    EXPECT_TRUE(window("Tandlet Activity"));

    // The page is operable from assistive tools: choosing the desktop habitat and saving
    // brings up the desktop pet, a native window with a name of its own.
    for (const char* button : {"DESKTOP", "SAVE"}) {
        Accessible control = find(settings.get(), [&](AtspiAccessible* a) {
            AtspiRole role = role_of(a);
            return (role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON) &&
                   name_of(a) == button;
        });
        ASSERT_TRUE(control) << button;
        AtspiAction* action = atspi_accessible_get_action_iface(control.get());
        ASSERT_TRUE(action && atspi_action_do_action(action, 0, nullptr)) << button;
        g_object_unref(action);
        spin_until([] { return false; }, std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(window("Tandlet Desktop Pet"));

    for (auto& shown : children_of(app_.get())) {
        if (has_state(shown.get(), ATSPI_STATE_SHOWING)) {
            EXPECT_FALSE(name_of(shown.get()).empty()) << "a window without a name";
        }
    }
}

TEST_F(AccessibilityTest, TheTimerPopoverComesWithAClickAndGoesWithEscape) {
    click_tray();
    Accessible popover = window("Tandlet Timer");
    ASSERT_TRUE(popover);
    // Still there a moment later: it has the focus, and only the key takes it away.
    spin_until([] { return false; }, std::chrono::milliseconds(600));
    ASSERT_TRUE(shown_window(app_.get(), "Tandlet Timer"));
    EXPECT_TRUE(wait_for([&] {
        return find(popover.get(), [](AtspiAccessible* a) {
            return role_of(a) == ATSPI_ROLE_PROGRESS_BAR && name_of(a) == "Focus journey route";
        });
    }));
    // A real key, through the X server, to the window that has the focus.
    gint status = 0;
    ASSERT_TRUE(
        g_spawn_command_line_sync("xdotool key Escape", nullptr, nullptr, &status, nullptr));
    EXPECT_TRUE(spin_until(
        [&] {
            g_usleep(50'000);
            return !shown_window(app_.get(), "Tandlet Timer");
        },
        std::chrono::seconds(10)));
}

}  // namespace
}  // namespace tandlet::desktop_test
