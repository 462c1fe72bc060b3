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

#include <unistd.h>

#include "app/facilities.h"
#include "app/page_requests.h"
#include "app/window_table.h"
#include "common/json.h"
#include "desktop_app.h"
#include "platform/gtk/page_assets.h"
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

    // The page's own bridge call, answered as {"ok": value} or {"error", "kind", "isError"}:
    // a failure arrives as the JSON text {kind, message}, read here as the page's client does.
    Json call(const std::string& label, const std::string& cmd, const Json& args) {
        std::string body =
            "try { const reply = await window.webkit.messageHandlers.tandlet"
            ".postMessage({cmd: " +
            Json(cmd).dump() + ", args: " + args.dump() +
            "}); return {ok: reply}; } catch (e) { const f = JSON.parse(e.message); "
            "return {error: f.message, kind: f.kind, isError: e instanceof Error}; }";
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
    app::register_facility(app(), "updater:check", [&](const command::CommandContext& ctx) {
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
        {"event:listen", Json::object()},  // missing argument
        {"event:emit", {{"payload", 1}}},  // not granted to this page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        Json reply = call("settings", c.cmd, c.args);
        ASSERT_TRUE(reply.contains("error")) << reply.dump();
        EXPECT_EQ(reply["error"], backend_error("settings", c.cmd, c.args));
        EXPECT_TRUE(reply["kind"].is_string() && !reply["kind"].empty()) << reply.dump();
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
    auto size =
        app::handle_page_request(app(), "pet", "window:inner_size", {{"label", "settings"}});
    ASSERT_TRUE(size.ok()) << size.error();
    EXPECT_EQ(*size, Json::parse(R"({"width":120,"height":120})"));
}

// A page reaches only the facilities its window is granted, and publishes no event that
// only the back end sends: the settings page can neither restart the program nor pass off
// a tick as the timer's.
TEST_F(DesktopTest, APageReachesOnlyWhatItsWindowIsGranted) {
    const std::vector<std::pair<std::string, Json>> refused = {
        {"process:restart", Json::object()},
        {"updater:download_and_install", {{"rid", 1}, {"timeoutMs", 10}}},
        {"window:inner_size", Json::object()},
        {"event:emit", {{"event", "timer:tick"}, {"payload", {{"phase", "focus"}}}}},
        {"event:emit_to", {{"target", "popover"}, {"event", "timer:tick"}, {"payload", nullptr}}},
    };
    for (const auto& [facility, args] : refused) {
        SCOPED_TRACE(facility);
        Json reply = call("settings", facility, args);
        EXPECT_EQ(reply["error"],
                  facility + " not allowed: the window's capability does not grant it");
    }
    // What the page does use still works.
    Json version = call("settings", "app:version", Json::object());
    EXPECT_EQ(version["ok"], Json("0.3.0").dump());
    Json autostart = call("settings", "autostart:is_enabled", Json::object());
    EXPECT_TRUE(autostart.contains("ok")) << autostart.dump();
    // The popover has no start at login.
    EXPECT_EQ(call("popover", "autostart:enable", Json::object())["error"],
              "autostart:enable not allowed: the window's capability does not grant it");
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
// The environment entries of this process's descendants whose command name is `comm`, one
// list per process: a sandboxed web process runs under bubblewrap, a grandchild.
std::vector<std::vector<std::string>> child_environments(const std::string& comm) {
    std::vector<std::vector<std::string>> found;
    std::vector<std::string> queue = {std::to_string(getpid())};
    while (!queue.empty()) {
        const std::string parent = queue.back();
        queue.pop_back();
        std::error_code error;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + parent + "/task", error)) {
            std::ifstream children(task.path() / "children");
            for (std::string pid; children >> pid;) queue.push_back(pid);
        }
        if (parent == std::to_string(getpid())) continue;
        std::ifstream name("/proc/" + parent + "/comm");
        std::string process_comm;
        std::getline(name, process_comm);
        if (process_comm != comm) continue;
        std::ifstream environ("/proc/" + parent + "/environ", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(environ)), {});
        std::vector<std::string> entries;
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\0', at);
            if (end == std::string::npos) end = text.size();
            entries.push_back(text.substr(at, end - at));
        }
        found.push_back(std::move(entries));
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
            "'event:listen', args: {event: 'test:deep', payload}}); return {ok: true}; } "
            "catch (e) { return {error: JSON.parse(e.message).message}; }";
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

// A web view of the pages' own context outside every window: the page scheme's answers as
// a document load sees them (the pages themselves may not fetch).
class SchemeProbe {
  public:
    explicit SchemeProbe(WebKitWebView* related)
        : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(
              g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, nullptr)))) {}
    ~SchemeProbe() {
        gtk_widget_destroy(GTK_WIDGET(view_));
        g_object_unref(view_);
    }
    SchemeProbe(const SchemeProbe&) = delete;
    SchemeProbe& operator=(const SchemeProbe&) = delete;

    WebKitWebView* view() const { return view_; }

    // [status, MIME type, character set] of the answer for `path`, loaded as the document.
    Json answer(const std::string& path) {
        bool finished = false;
        gulong handler =
            g_signal_connect(view_, "load-changed",
                             G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                                 if (event == WEBKIT_LOAD_FINISHED)
                                     *static_cast<bool*>(done) = true;
                             }),
                             &finished);
        webkit_web_view_load_uri(view_, ("tandlet://localhost" + path).c_str());
        bool loaded = spin_until([&] { return finished; });
        g_signal_handler_disconnect(view_, handler);
        if (!loaded) return "did not load";
        WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
        WebKitURIResponse* response =
            resource ? webkit_web_resource_get_response(resource) : nullptr;
        if (!response) return "no response";
        auto charset = evaluate(view_, "return document.characterSet;");
        return Json::array({webkit_uri_response_get_status_code(response),
                            webkit_uri_response_get_mime_type(response),
                            charset.ok() ? Json::parse(*charset) : Json(charset.error())});
    }

    // The policy the loaded document is held to, as its first refusal reports it.
    Json enforced_policy() {
        auto policy = evaluate(view_, R"JS(
            const refused = new Promise((r) => document.addEventListener(
                "securitypolicyviolation", (e) => r(e.originalPolicy), {once: true}));
            await fetch("/index.html").catch(() => null);
            return await refused;
        )JS");
        return policy.ok() ? Json::parse(*policy) : Json(policy.error());
    }

  private:
    WebKitWebView* view_;
};

TEST_F(DesktopTest, AssetsAreServedWithTheirTypesAndAnythingElseIs404) {
    auto paths = evaluate(view("settings"), R"JS(
        return [document.querySelector("script[src]").getAttribute("src"),
                document.querySelector("link[rel=stylesheet]").getAttribute("href")];
    )JS");
    ASSERT_TRUE(paths.ok()) << paths.error();
    Json assets = Json::parse(*paths);
    auto asset = [&](int i) {
        std::string p = assets[i].get<std::string>();
        return p.rfind("./", 0) == 0 ? p.substr(1) : p;
    };
    SchemeProbe probe(view("settings"));
    EXPECT_EQ(probe.answer("/index.html"), Json::array({200, "text/html", "UTF-8"}));
    EXPECT_EQ(probe.answer(asset(0)), Json::array({200, "text/javascript", "UTF-8"}));
    EXPECT_EQ(probe.answer(asset(1)), Json::array({200, "text/css", "UTF-8"}));
    EXPECT_EQ(probe.answer("/no/such/asset.js")[0], 404);
    EXPECT_EQ(probe.answer("/assets/../../etc/passwd")[0], 404);
    EXPECT_EQ(probe.answer("/"), probe.answer("/index.html"));
}

// Every page document carries its content security policy twice, as the scheme's header
// and as the document's meta tag, and the page is held to it: nothing from elsewhere, no
// script or style added inline.
TEST_F(DesktopTest, PageDocumentsCarryTheirContentSecurityPolicy) {
    // A document without the meta tag is held to the header's policy alone.
    SchemeProbe probe(view("settings"));
    auto style =
        evaluate(view("settings"), "return document.querySelector('link[rel=stylesheet]').href;");
    ASSERT_TRUE(style.ok()) << style.error();
    std::string style_path =
        Json::parse(*style).get<std::string>().substr(std::string("tandlet://localhost").size());
    ASSERT_EQ(probe.answer(style_path)[0], 200);
    EXPECT_EQ(probe.enforced_policy(), platform::gtk::kPagePolicy);
    for (const auto& spec : app::window_table()) {
        SCOPED_TRACE(spec.label);
        ASSERT_EQ(probe.answer("/" + spec.url)[0], 200);
        EXPECT_EQ(probe.enforced_policy(), platform::gtk::kPagePolicy);
    }
    auto meta = evaluate(view("settings"), R"JS(
        return document.querySelector('meta[http-equiv="Content-Security-Policy"]').content;
    )JS");
    ASSERT_TRUE(meta.ok()) << meta.error();
    EXPECT_EQ(*meta, Json(platform::gtk::kPagePolicy).dump());

    // Each attempt is refused, and the page hears why.
    auto refused = evaluate(view("settings"), R"JS(
        const seen = [];
        const record = (e) => seen.push(e.effectiveDirective);
        document.addEventListener("securitypolicyviolation", record);
        const settle = () => new Promise((r) => setTimeout(r, 0));
        const fetched = await Promise.allSettled([fetch("https://example.com/x.js"),
                                                  fetch("/index.html")]);
        const script = document.createElement("script");
        script.textContent = "window.__injected = true;";
        document.head.append(script);
        const style = document.createElement("style");
        style.textContent = "body { --injected: 1; }";
        document.head.append(style);
        const remote = document.createElement("img");
        remote.src = "https://example.com/pixel.png";
        document.body.append(remote);
        for (let i = 0; i < 200 && seen.length < 5; i++) await settle();
        document.removeEventListener("securitypolicyviolation", record);
        remote.remove(); script.remove(); style.remove();
        return {fetches: fetched.map((f) => f.status), injected: window.__injected === true,
                styled: getComputedStyle(document.body).getPropertyValue("--injected") !== "",
                seen: [...new Set(seen)].sort()};
    )JS");
    ASSERT_TRUE(refused.ok()) << refused.error();
    Json r = Json::parse(*refused);
    EXPECT_EQ(r["fetches"], Json::array({"rejected", "rejected"}));
    EXPECT_EQ(r["injected"], false);
    EXPECT_EQ(r["styled"], false);
    EXPECT_EQ(r["seen"],
              Json::array({"connect-src", "img-src", "script-src-elem", "style-src-elem"}));
}

// WebKitGTK tells the message handler nothing of the frame a message came from, so no frame
// of another origin may exist in a page: a frame of another address, a data address, or a
// sandboxed document of its own origin is refused before its script can call in.
TEST_F(DesktopTest, NoFrameOfAnotherOriginReachesTheBridge) {
    ASSERT_EQ(
        (*app::handle_page_request(app(), "settings", "timer_get_state", Json::object()))["phase"],
        "idle");
    auto framed = evaluate(view("settings"), R"JS(
        const seen = [];
        const record = (e) => seen.push(e.effectiveDirective);
        document.addEventListener("securitypolicyviolation", record);
        const call = "<script>window.webkit.messageHandlers.tandlet.postMessage(" +
                     "{cmd: 'timer_start', args: {}});<\/script>";
        const frames = [];
        for (const [attribute, value, sandboxed] of [
                 ["src", "https://example.com/", false],
                 ["src", "data:text/html," + encodeURIComponent(call), false],
                 ["srcdoc", call, true]]) {
          const frame = document.createElement("iframe");
          if (sandboxed) frame.setAttribute("sandbox", "allow-scripts");
          frame.setAttribute(attribute, value);
          document.body.append(frame);
          frames.push(frame);
        }
        const settle = () => new Promise((r) => setTimeout(r, 0));
        for (let i = 0; i < 400 && seen.length < 3; i++) await settle();
        document.removeEventListener("securitypolicyviolation", record);
        for (const frame of frames) frame.remove();
        return [...new Set(seen)];
    )JS");
    ASSERT_TRUE(framed.ok()) << framed.error();
    EXPECT_EQ(Json::parse(*framed), Json::array({"frame-src"}));
    auto state = app::handle_page_request(app(), "settings", "timer_get_state", Json::object());
    ASSERT_TRUE(state.ok());
    EXPECT_EQ((*state)["phase"], "idle") << "a framed page started the timer";
}

TEST_F(DesktopTest, CloseRequestGoesToTheHandlerAndTheWindowStays) {
    int closes = 0;
    app().set_close_handler("activity", [&] { closes++; });
    gtk_window_close(app().gtk_window("activity"));
    ASSERT_TRUE(spin_until([&] { return closes == 1; }));
    EXPECT_TRUE(app().has_window("activity"));
    app().set_close_handler("activity", nullptr);
}

// The colours of a window's area in a photograph of the screen, sampled every third pixel.
std::set<uint32_t> window_colours(const std::filesystem::path& photo, int x0, int y0, int width,
                                  int height) {
    std::set<uint32_t> colours;
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(photo.c_str(), nullptr);
    if (!shot) return colours;
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    for (int y = y0; y < y0 + height && y < gdk_pixbuf_get_height(shot); y += 3)
        for (int x = x0; x < x0 + width && x < gdk_pixbuf_get_width(shot); x += 3) {
            const guchar* p = pixels + y * stride + x * channels;
            colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    g_object_unref(shot);
    return colours;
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
                          "for (let i = 0; i < 1000 && !document.querySelector('.lo-tabs'); i++)"
                          "  await new Promise(r => setTimeout(r, 10));"
                          "return document.visibilityState;");
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_EQ(*built, Json("visible").dump());
    auto position = app().inner_position("settings");
    ASSERT_TRUE(position.ok());
    // The X server may show the newly mapped window a moment after the page has painted (a
    // loaded machine): photographs are taken until one shows the page, for a while.
    std::set<uint32_t> colours;
    std::string failure;
    spin_until(
        [&] {
            auto out = photograph_screen(view("settings"), "settings-window.png");
            if (!out.ok()) {
                failure = out.error();
                return true;
            }
            colours = window_colours(*out, position->x, position->y, 440, 660);
            return colours.size() > 8;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_GT(colours.size(), 8u) << "the window area is flat: nothing was drawn";
    ASSERT_TRUE(app().hide_window("settings").ok());
    EXPECT_EQ(*app().is_visible("settings"), false);
}

}  // namespace
}  // namespace tandlet::desktop_test
