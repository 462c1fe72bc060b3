/*
 * Runs the application inside the test process and reaches its pages through the GTK main loop, on
 * which everything here depends. desktop_app builds the one GtkApp and queues its start-up on the
 * loop; wait_for_start_pages then polls that app's web views until they are loaded. evaluate turns
 * WebKit's asynchronous script call into a blocking one by spinning the loop until on_evaluated
 * has filled a shared Evaluation. photograph_screen uses evaluate to wait for painting before it
 * runs the external import program.
 */
#include "desktop_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/setup.h"
#include "app/window_table.h"
#include "platform/gtk/page_jit.h"
#include "platform/gtk/window_gl.h"

namespace tandlet::desktop_test {

namespace {

// Lives on evaluate's stack and is filled by on_evaluated through a raw pointer, so it must
// outlast the pending call. An empty `value` once `finished` is set means failure, with the reason
// in `error`.
struct Evaluation {
    bool finished = false;
    std::optional<std::string> value;
    std::string error;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
    auto* evaluation = static_cast<Evaluation*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            result, &error);
    if (value) {
        // The page serialised the value itself (see evaluate): its text keeps key order.
        char* json = jsc_value_to_string(value);
        evaluation->value = json ? json : "null";
        g_free(json);
        g_object_unref(value);
    } else {
        evaluation->error = error ? error->message : "evaluation failed";
        if (error) g_error_free(error);
    }
    // Set last and on both paths, since evaluate's wait ends on this flag alone.
    evaluation->finished = true;
}

}  // namespace

// The body runs in an inner async function so that its own `return` ends there and the result can
// still be serialised: `return {b: 1, a: 2};` gives {"b":1,"a":2}, and a body that returns nothing
// gives null.
Result<std::string> evaluate(WebKitWebView* view, const std::string& body) {
    if (!view) return fail("no such web view");
    Evaluation evaluation;
    // Values handed back by WebKit lose their key order; the page's own JSON text does not.
    std::string wrapped = "const value = await (async () => {\n" + body +
                          "\n})(); return JSON.stringify(value === undefined ? null : value);";
    webkit_web_view_call_async_javascript_function(view, wrapped.c_str(), gssize(wrapped.size()),
                                                   nullptr, nullptr, nullptr, nullptr, on_evaluated,
                                                   &evaluation);
    if (!spin_until([&] { return evaluation.finished; })) {
        // The callback still points at `evaluation`: wait for it rather than leave it dangling.
        spin_until([&] { return evaluation.finished; }, std::chrono::minutes(1));
        return fail("evaluation did not finish");
    }
    if (evaluation.value) return *evaluation.value;
    return fail(evaluation.error);
}

Result<std::filesystem::path> photograph_screen(WebKitWebView* painted, const std::string& name) {
    auto frames = evaluate(painted,
                           "await new Promise(r => requestAnimationFrame(() => "
                           "requestAnimationFrame(r))); return true;");
    if (!frames.ok()) return fail("the page did not paint: " + frames.error());
    const char* dir = std::getenv("TANDLET_TEST_ARTIFACTS");
    std::filesystem::path out =
        std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / name;
    // `name` may contain subdirectories, so the parent of the whole path is created.
    std::filesystem::create_directories(out.parent_path());
    std::string command = "import -window root " + out.string();
    gint status = 0;
    if (!g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr))
        return fail("could not run import");
    // This is the raw wait status, not the exit code: an import that exits with 1 is reported as
    // 256.
    if (status != 0) return fail("import failed with status " + std::to_string(status));
    return out;
}

bool wait_for_start_pages(platform::gtk::GtkApp& app) {
    return spin_until([&] {
        for (const auto& spec : app::window_table()) {
            // Windows made later, or whose page is not loaded at creation, are skipped; waiting
            // for them could use up the whole time limit.
            if (!spec.create_at_start || spec.page_load != platform::PageLoad::AtCreation) continue;
            WebKitWebView* view = app.web_view(spec.label);
            // A view that has not begun to load is not "loading" either; its missing URI tells it
            // from a finished one.
            if (!view || webkit_web_view_is_loading(view) || !webkit_web_view_get_uri(view))
                return false;
        }
        return true;
    });
}

platform::gtk::GtkApp& desktop_app() {
    // Held by a pointer that is never deleted, so no destructor runs at exit.
    static platform::gtk::GtkApp* app = [] {
        const platform::gtk::GtkAppOptions options{.own_jit_switch =
                                                       platform::gtk::pages_without_jit()};
        // Stays in scope until the lambda returns, and so spans GTK's initialisation and the
        // creation of the start windows.
        platform::gtk::WindowGlOff gl_off;
        if (!gtk_init_check(nullptr, nullptr)) {
            ADD_FAILURE() << "no display: the desktop tests run under xvfb-run";
            std::abort();
        }
        auto* created = new platform::gtk::GtkApp(options);
        app::register_managed_state(*created);
        // As the program does: start windows first, then the set-up hook, both from the loop.
        bool started = false;
        created->run_on_main([&] {
            if (Status s = app::create_start_windows(*created); !s) ADD_FAILURE() << s.error();
            // Workers stay off: the tests drive everything themselves.
            if (Status s =
                    app::run_setup_hook(*created, {.start_workers = false, .ready_popover = true});
                !s)
                ADD_FAILURE() << s.error();
            // Set even after a failed step, so that the failure is reported at once instead of
            // after a timeout.
            started = true;
        });
        spin_until([&] { return started; });
        return created;
    }();
    return *app;
}

}  // namespace tandlet::desktop_test
