// The GTK backend with real windows and web views, under Xvfb and a private D-Bus (see
// run-desktop-test). One application serves every test, as one program would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/facilities.h"
#include "app/page_requests.h"
#include "app/window_table.h"
#include "common/json.h"
#include "desktop_app.h"
#include "updater/facilities.h"

namespace tandlet::desktop_test {
namespace {

// The windows whose page is loaded at start: the settings page, and the popover, made ready
// so that its first open is immediate.
const std::vector<std::string> kPagesAtStart = {"popover", "settings"};

class DesktopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Every start page has loaded (its document and scripts ran) before any test.
        ASSERT_TRUE(wait_for_start_pages(desktop_app())) << "the start pages did not load";
    }

    platform::gtk::GtkApp& app() { return desktop_app(); }
    WebKitWebView* view(const std::string& label) { return app().web_view(label); }

    // The page's own bridge call, answered as {"ok": value} or {"error", "isError"}.
    Json call(const std::string& label, const std::string& cmd, const Json& args) {
        std::string body =
            "try { const reply = await window.webkit.messageHandlers.tandlet"
            ".postMessage({cmd: " +
            Json(cmd).dump() + ", args: " + args.dump() +
            "}); return {ok: reply}; } catch (e) { return {error: e.message, "
            "isError: e instanceof Error}; }";
        auto result = evaluate(view(label), body);
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
        return result.ok() ? Json::parse(*result) : Json();
    }

    // The back end's own answer to the same request, for comparison.
    std::string backend_error(const std::string& label, const std::string& cmd, const Json& args) {
        auto r = app::handle_page_request(app(), label, cmd, args);
        EXPECT_FALSE(r.ok());
        return r.ok() ? "" : r.error();
    }
};

TEST_F(DesktopTest, StartWindowsExistHiddenWithTheirTableProperties) {
    for (const auto& spec : app::window_table()) {
        SCOPED_TRACE(spec.label);
        if (!spec.create_at_start && spec.label != "popover") {
            EXPECT_FALSE(app().has_window(spec.label));
            continue;
        }
        ASSERT_TRUE(app().has_window(spec.label));
        GtkWindow* window = app().gtk_window(spec.label);
        EXPECT_EQ(*app().is_visible(spec.label), false);
        EXPECT_STREQ(gtk_window_get_title(window), spec.title.c_str());
        EXPECT_FALSE(gtk_window_get_resizable(window));
        EXPECT_EQ(bool(gtk_window_get_decorated(window)), spec.decorations);
        EXPECT_EQ(bool(gtk_window_get_skip_taskbar_hint(window)), spec.skip_taskbar);
        auto size = app().inner_size(spec.label);
        ASSERT_TRUE(size.ok());
        EXPECT_EQ(size->width, uint32_t(spec.width));
        EXPECT_EQ(size->height, uint32_t(spec.height));
        GdkVisual* visual = gtk_widget_get_visual(GTK_WIDGET(window));
        EXPECT_EQ(gdk_visual_get_depth(visual) == 32, spec.transparent);
        // A window that never shows has no page; one with nothing to do while hidden gets its
        // page when first shown.
        if (spec.page_load != platform::PageLoad::AtCreation) {
            EXPECT_EQ(view(spec.label), nullptr);
            continue;
        }
        // The label was there before the page's own scripts ran, and names this window.
        auto label = evaluate(view(spec.label), "return window.__TANDLET_WINDOW_LABEL__;");
        ASSERT_TRUE(label.ok());
        EXPECT_EQ(*label, Json(spec.label).dump());
        auto uri = std::string(webkit_web_view_get_uri(view(spec.label)));
        EXPECT_EQ(uri, "tandlet://localhost/" + spec.url);
    }
}

// The settings page works while hidden: ten seconds after its settings load it starts the
// day's automatic update check (the update window's page asks the back end), though its
// window was never shown. (Before any test here that shows the settings window.)
TEST_F(DesktopTest, TheAutomaticUpdateCheckFiresWithTheSettingsWindowNeverShown) {
    // The check runs on a thread of its own.
    std::mutex mutex;
    std::vector<std::string> asked_by;
    auto asked = [&] {
        std::lock_guard lock(mutex);
        return asked_by;
    };
    app::register_facility(app(), "updater:check", [&](const app::CommandContext& ctx) {
        std::lock_guard lock(mutex);
        asked_by.push_back(ctx.window);
        return Result<Json>(Json(nullptr));
    });
    ASSERT_TRUE(spin_until([&] { return !asked().empty(); }, std::chrono::seconds(40)))
        << "no automatic check";
    EXPECT_EQ(asked(), std::vector<std::string>{"update"});
    EXPECT_EQ(*app().is_visible("settings"), false);
    // The real facilities back for the tests that follow.
    for (auto& [name, handler] : updater::updater_facilities())
        app::register_facility(app(), name, handler);
}

TEST_F(DesktopTest, CommandReplyArrivesAsJsonTextWithKeysInOrder) {
    Json reply = call("settings", "timer_get_state", Json::object());
    ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    ASSERT_TRUE(reply["ok"].is_string()) << "replies are JSON text for the page to parse";
    Json snapshot = Json::parse(reply["ok"].get<std::string>());
    std::vector<std::string> keys;
    for (auto& [key, value] : snapshot.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"phase", "remainingSeconds", "totalSeconds",
                                              "completedFocusSessions", "isRunning", "isPaused"}));
    auto direct = app::handle_page_request(app(), "settings", "timer_get_state", Json::object());
    ASSERT_TRUE(direct.ok());
    EXPECT_EQ(snapshot, *direct);
}

TEST_F(DesktopTest, ErrorTextsArriveUnchangedAsErrors) {
    struct Case {
        std::string cmd;
        Json args;
    };
    const std::vector<Case> cases = {
        {"timer_strat", Json::object()},  // unknown command
        {"opener:open_url", {{"url", "ftp://h\u00e9t\u00e9 \"quoted\" \\ line"}}},
        {"event:emit", {{"payload", 1}}},  // missing argument
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        Json reply = call("settings", c.cmd, c.args);
        ASSERT_TRUE(reply.contains("error")) << reply.dump();
        EXPECT_EQ(reply["error"], backend_error("settings", c.cmd, c.args));
        EXPECT_EQ(reply["isError"], true);
    }
}

// History commands run off the main thread (the database may be held by another program for
// long); the page's promise settles when their reply comes back, answers and errors alike.
TEST_F(DesktopTest, HistoryRepliesComeBackFromTheBackgroundToThePage) {
    Json reply = call("settings", "focus_streak", {{"today", "2025-03-07"}});
    ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    EXPECT_EQ(reply["ok"], R"({"currentStreakDays":0,"longestStreakDays":0})");
    const Json backwards{{"startDate", "2025-03-07"}, {"endDate", "2025-03-01"}};
    reply = call("settings", "focus_heatmap", backwards);
    ASSERT_TRUE(reply.contains("error")) << reply.dump();
    EXPECT_EQ(reply["error"], "Heatmap start date must be before or equal to end date");
    EXPECT_EQ(reply["isError"], true);
}

TEST_F(DesktopTest, WindowChangingFacilitiesAreRefusedByName) {
    for (std::string facility : {"window:set_size", "window:show", "window:hide"}) {
        SCOPED_TRACE(facility);
        Json reply = call("popover", facility, {{"width", 10}, {"height", 10}});
        ASSERT_TRUE(reply.contains("error")) << reply.dump();
        EXPECT_NE(reply["error"].get<std::string>().find(facility), std::string::npos);
    }
    EXPECT_EQ(*app().is_visible("popover"), false);
    EXPECT_EQ(app().inner_size("popover")->width, 320u);
    // A granted one answers for the calling window, never for one the page names.
    Json size = call("popover", "window:inner_size", {{"label", "settings"}});
    ASSERT_TRUE(size.contains("ok")) << size.dump();
    EXPECT_EQ(Json::parse(size["ok"].get<std::string>()),
              Json::parse(R"({"width":320,"height":365})"));
}

// An event reaches the target pages that listen to it, from any thread; a page that never
// said it listens, or stopped, is not sent it. A new document starts listening to nothing.
TEST_F(DesktopTest, EventsReachTheTargetPagesThatListenFromAnyThread) {
    const std::string recorder =
        "window.__seen = []; const next = window.__tandletDispatch;"
        "window.__tandletDispatch = (name, payload) => { window.__seen.push([name, payload]);"
        " if (next) next(name, payload); }; return true;";
    for (const auto& label : kPagesAtStart) ASSERT_TRUE(evaluate(view(label), recorder).ok());
    auto listen = [&](const std::string& label, const std::string& event, bool on) {
        Json reply = call(label, on ? "event:listen" : "event:unlisten", {{"event", event}});
        ASSERT_TRUE(reply.contains("ok")) << reply.dump();
    };
    for (const auto& label : kPagesAtStart)
        for (const char* event : {"test:main", "test:worker", "test:one"})
            listen(label, event, true);
    // The popover stops listening to one event; the settings page never listened to another.
    listen("popover", "test:worker", false);
    listen("popover", "test:unheard", true);

    Json payload = Json::parse(R"({"z":1,"a":["\u00e9",null,true],"quote":"\"</script>"})");
    ASSERT_TRUE(app().emit("test:main", payload).ok());
    std::thread worker([&] {
        EXPECT_TRUE(app().emit("test:worker", Json(42)).ok());
        EXPECT_TRUE(app().emit("test:unheard", Json(7)).ok());
    });
    worker.join();
    ASSERT_TRUE(app().emit("test:one", Json(nullptr), std::string("settings")).ok());
    ASSERT_TRUE(app().emit("test:last", Json(nullptr)).ok());
    for (const auto& label : kPagesAtStart) listen(label, "test:last", true);
    ASSERT_TRUE(app().emit("test:last", Json(nullptr)).ok());

    const std::map<std::string, std::vector<std::string>> expected = {
        {"settings", {"test:main", "test:worker", "test:one", "test:last"}},
        {"popover", {"test:main", "test:unheard", "test:last"}},
    };
    for (const auto& [label, names] : expected) {
        SCOPED_TRACE(label);
        std::string seen;
        ASSERT_TRUE(spin_until([&] {
            auto r = evaluate(view(label), "return window.__seen;");
            if (!r.ok()) return false;
            seen = *r;
            return Json::parse(seen).size() >= names.size();
        })) << seen;
        Json events = Json::parse(seen);
        std::vector<std::string> got;
        for (const auto& event : events) got.push_back(event[0]);
        EXPECT_EQ(got, names);
        EXPECT_EQ(events[0], Json::array({"test:main", payload}));
        EXPECT_EQ(events[0][1].begin().key(), "z") << "payload key order survives";
    }
    EXPECT_EQ(Json::parse(*evaluate(view("settings"), "return window.__seen;"))[1],
              Json::array({"test:worker", 42}));

    // A page that loads again starts from nothing: only its client's own requests count.
    WebKitWebView* popover = view("popover");
    webkit_web_view_reload(popover);
    ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(popover); }));
    ASSERT_TRUE(evaluate(popover, recorder).ok());
    ASSERT_TRUE(app().emit("test:main", Json(1)).ok());
    listen("popover", "test:after", true);
    ASSERT_TRUE(app().emit("test:after", Json(2)).ok());
    std::string seen;
    ASSERT_TRUE(spin_until([&] {
        auto r = evaluate(popover, "return window.__seen;");
        seen = r.ok() ? *r : "";
        return r.ok() && !Json::parse(seen).empty();
    }));
    EXPECT_EQ(Json::parse(seen), Json::parse(R"([["test:after",2]])"));
}

// The activity page is loaded the first time its window shows, and stays loaded. Its view
// stays out of sight until the page has loaded: a view shown earlier made WebKit hold the main
// loop, which serves the page's files, for half a second.
// The environment entries of this process's children whose command name is `comm`, one list
// per child.
std::vector<std::vector<std::string>> child_environments(const std::string& comm) {
    std::vector<std::vector<std::string>> found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        for (std::string pid; children >> pid;) {
            std::ifstream name("/proc/" + pid + "/comm");
            std::string child_comm;
            std::getline(name, child_comm);
            if (child_comm != comm) continue;
            std::ifstream environ("/proc/" + pid + "/environ", std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(environ)), {});
            std::vector<std::string> entries;
            for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
                end = text.find('\0', at);
                if (end == std::string::npos) end = text.size();
                entries.push_back(text.substr(at, end - at));
            }
            found.push_back(std::move(entries));
        }
    }
    return found;
}

TEST_F(DesktopTest, ThePagesScriptRunsWithoutTheJit) {
    const auto environments = child_environments("WebKitWebProces");
    ASSERT_FALSE(environments.empty()) << "no web process found";
    for (const auto& entries : environments)
        EXPECT_NE(std::find(entries.begin(), entries.end(), "JSC_useJIT=false"), entries.end());
}

TEST_F(DesktopTest, TheActivityPageLoadsWhenItsWindowFirstShows) {
    EXPECT_EQ(view("activity"), nullptr);
    ASSERT_TRUE(app().show_window("activity").ok());
    WebKitWebView* activity = view("activity");
    ASSERT_NE(activity, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(activity)));
    ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(activity); }));
    ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(activity)); }));
    EXPECT_STREQ(webkit_web_view_get_uri(activity),
                 "tandlet://localhost/index.html?window=activity");
    auto label = evaluate(activity, "return window.__TANDLET_WINDOW_LABEL__;");
    ASSERT_TRUE(label.ok());
    EXPECT_EQ(*label, Json("activity").dump());
    ASSERT_TRUE(app().hide_window("activity").ok());
    ASSERT_TRUE(app().show_window("activity").ok());
    EXPECT_EQ(view("activity"), activity);
    ASSERT_TRUE(app().hide_window("activity").ok());
}

// The bridge reads page messages with the same bound as every other reader: a request nested
// past the limit is refused with the reason, one within it arrives whole.
TEST_F(DesktopTest, PageRequestsNestedPastTheLimitAreRefused) {
    auto post = [&](int levels) {
        const std::string body =
            "const payload = JSON.parse('['.repeat(" + std::to_string(levels) + ") + ']'.repeat(" +
            std::to_string(levels) +
            ")); try { await window.webkit.messageHandlers.tandlet.postMessage({cmd: "
            "'event:emit', args: {event: 'test:deep', payload}}); return {ok: true}; } "
            "catch (e) { return {error: e.message}; }";
        auto result = evaluate(view("settings"), body);
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
        return result.ok() ? Json::parse(*result) : Json();
    };
    Json refused = post(300);
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    const std::string error = refused["error"].get<std::string>();
    EXPECT_EQ(error.rfind("The request is not readable JSON: parse error at line 1, column ", 0),
              0u)
        << error;
    EXPECT_NE(error.find(": nested deeper than 256 levels"), std::string::npos) << error;
    EXPECT_EQ(post(250), Json({{"ok", true}}));
}

struct NavigationWatch {
    WebKitWebView* view;
    std::vector<std::string> seen;
};

gboolean record_navigation(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    auto* watch = static_cast<NavigationWatch*>(data);
    if (g_value_get_object(&values[0]) != watch->view) return TRUE;
    auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
    if (g_value_get_enum(&values[2]) == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        watch->seen.push_back(
            webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    }
    return TRUE;
}

TEST_F(DesktopTest, NavigationToAnotherOriginIsRefused) {
    NavigationWatch watch{view("settings"), {}};
    auto& seen = watch.seen;
    guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    gulong hook = g_signal_add_emission_hook(signal, 0, record_navigation, &watch, nullptr);
    for (std::string target :
         {"https://example.com/", "http://localhost:8080/", "data:text/html,x"}) {
        SCOPED_TRACE(target);
        seen.clear();
        ASSERT_TRUE(evaluate(view("settings"), "location.href = " + Json(target).dump() +
                                                   ";"
                                                   " return true;")
                        .ok());
        ASSERT_TRUE(spin_until([&] { return !seen.empty(); }));
        EXPECT_EQ(seen.front(), target);
        // The refusal reached the page before this later request did.
        auto where = evaluate(view("settings"), "return location.href;");
        ASSERT_TRUE(where.ok());
        EXPECT_EQ(*where, Json("tandlet://localhost/index.html?window=settings").dump());
    }
    g_signal_remove_emission_hook(signal, hook);
    EXPECT_STREQ(webkit_web_view_get_uri(view("settings")),
                 "tandlet://localhost/index.html?window=settings");
}

TEST_F(DesktopTest, AssetsAreServedWithTheirTypesAndAnythingElseIs404) {
    auto answer = evaluate(view("settings"), R"JS(
        const probe = async (path) => {
          const r = await fetch(path);
          return [r.status, r.headers.get("content-type")];
        };
        const script = document.querySelector("script[src]").getAttribute("src");
        const style = document.querySelector("link[rel=stylesheet]").getAttribute("href");
        return [await probe("/index.html"), await probe(script), await probe(style),
                await probe("/no/such/asset.js"), await probe("/assets/../../etc/passwd"),
                await probe("/")];
    )JS");
    ASSERT_TRUE(answer.ok()) << answer.error();
    Json r = Json::parse(*answer);
    EXPECT_EQ(r[0], Json::array({200, "text/html; charset=utf-8"}));
    EXPECT_EQ(r[1], Json::array({200, "text/javascript; charset=utf-8"}));
    EXPECT_EQ(r[2], Json::array({200, "text/css; charset=utf-8"}));
    EXPECT_EQ(r[3][0], 404);
    EXPECT_EQ(r[4][0], 404);
    EXPECT_EQ(r[5], r[0]);
}

TEST_F(DesktopTest, CloseRequestGoesToTheHandlerAndTheWindowStays) {
    int closes = 0;
    app().set_close_handler("activity", [&] { closes++; });
    gtk_window_close(app().gtk_window("activity"));
    ASSERT_TRUE(spin_until([&] { return closes == 1; }));
    EXPECT_TRUE(app().has_window("activity"));
    app().set_close_handler("activity", nullptr);
}

// A shown window, photographed from the X server into the test's artefacts: the page drew
// something (not one flat colour) where the window is.
TEST_F(DesktopTest, ShownWindowIsDrawnOnScreen) {
    ASSERT_TRUE(app().set_logical_position("settings", {40, 40}).ok());
    ASSERT_TRUE(app().show_window("settings").ok());
    EXPECT_EQ(*app().is_visible("settings"), true);
    ASSERT_TRUE(spin_until(
        [&] { return gtk_widget_get_mapped(GTK_WIDGET(app().gtk_window("settings"))); }));
    // The page builds its view when the window first shows; two animation frames after
    // that, it has painted.
    auto built = evaluate(view("settings"),
                          "for (let i = 0; i < 300 && !document.querySelector('.lo-tabs'); i++)"
                          "  await new Promise(r => setTimeout(r, 10));"
                          "return document.visibilityState;");
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(*built, Json("visible").dump());
    auto out = photograph_screen(view("settings"), "settings-window.png");
    ASSERT_TRUE(out.ok()) << out.error();
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(out->c_str(), nullptr);
    ASSERT_NE(shot, nullptr);
    auto position = app().inner_position("settings");
    ASSERT_TRUE(position.ok());
    int x0 = position->x, y0 = position->y;
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    std::set<uint32_t> colours;
    for (int y = y0; y < y0 + 660 && y < gdk_pixbuf_get_height(shot); y += 3)
        for (int x = x0; x < x0 + 440 && x < gdk_pixbuf_get_width(shot); x += 3) {
            const guchar* p = pixels + y * stride + x * channels;
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    g_object_unref(shot);
    EXPECT_GT(colours.size(), 8u) << "the window area is flat: nothing was drawn";
    ASSERT_TRUE(app().hide_window("settings").ok());
    EXPECT_EQ(*app().is_visible("settings"), false);
}

}  // namespace
}  // namespace tandlet::desktop_test
