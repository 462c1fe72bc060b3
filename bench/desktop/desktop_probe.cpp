// The desktop application as the program starts it, for measuring: prints "ready <wall ns>"
// once every page loaded at start has rendered its document, then runs like the program.
//   tandlet-desktop-probe [--one-process-per-view] [--start-timer] [--open LABEL]...
// --one-process-per-view builds every web view with its own web process (the memory
// comparison); --start-timer starts the timer once ready (the idle-cost measurement);
// --open shows that window once ready, one after the other, and prints
// "opened LABEL <ms>": from the show request until its page has rendered and its view is on
// screen.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/page_requests.h"
#include "app/setup.h"
#include "app/window_table.h"
#include "common/diagnostics.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/page_jit.h"
#include "platform/gtk/window_gl.h"

using namespace tandlet;

namespace {

struct Probe {
    platform::gtk::GtkApp* app = nullptr;
    bool start_timer = false;
    std::vector<std::string> start_labels;  // the windows whose page loads at start
    std::vector<std::string> to_open;       // --open, in order
    std::set<std::string> rendered;
    bool reported = false;
    int64_t open_started_us = 0;
};

struct Question {
    Probe* probe;
    std::string label;
};

void ask(Question* question);

void open_next(Probe* probe) {
    if (probe->to_open.empty()) return;
    const std::string label = probe->to_open.front();
    probe->open_started_us = g_get_monotonic_time();
    if (Status shown = probe->app->show_window(label); !shown) {
        report_failure("show failed", shown.error());
        return;
    }
    ask(new Question{probe, label});
}

void report_ready(Probe* probe) {
    probe->reported = true;
    std::printf("ready %lld\n", (long long)(g_get_real_time() * 1000));
    std::fflush(stdout);
    if (probe->start_timer) {
        auto started =
            app::handle_page_request(*probe->app, "settings", "timer_start", Json::object());
        if (!started) report_failure("timer start failed", started.error());
    }
    open_next(probe);
}

void report_opened(Probe* probe, const std::string& label) {
    std::printf("opened %s %lld\n", label.c_str(),
                (long long)((g_get_monotonic_time() - probe->open_started_us) / 1000));
    std::fflush(stdout);
    probe->to_open.erase(probe->to_open.begin());
    open_next(probe);
}

gboolean ask_later(gpointer data) {
    ask(static_cast<Question*>(data));
    return G_SOURCE_REMOVE;
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
    auto* question = static_cast<Question*>(data);
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    bool done = value && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    if (!done) {
        g_timeout_add(5, ask_later, question);
        return;
    }
    Probe* probe = question->probe;
    const std::string label = question->label;
    delete question;
    if (probe->reported) {
        report_opened(probe, label);
        return;
    }
    probe->rendered.insert(label);
    if (probe->rendered.size() == probe->start_labels.size()) report_ready(probe);
}

void ask(Question* question) {
    // Rendered: the document is complete and the page's view has mounted into #root.
    static const char* kScript =
        "document.readyState === 'complete' && "
        "!!document.querySelector('#root > :not(script):not(.boot-fallback)')";
    WebKitWebView* view = question->probe->app->web_view(question->label);
    // A window opened after start counts once its page is on screen, not only in the document.
    if (!view || webkit_web_view_is_loading(view) ||
        (question->probe->reported && !gtk_widget_get_mapped(GTK_WIDGET(view)))) {
        g_timeout_add(5, ask_later, question);
        return;
    }
    webkit_web_view_evaluate_javascript(view, kScript, -1, nullptr, nullptr, nullptr, on_answer,
                                        question);
}

}  // namespace

int main(int argc, char** argv) {
    platform::gtk::GtkAppOptions options{.own_jit_switch = platform::gtk::pages_without_jit()};
    static Probe probe;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--one-process-per-view") == 0) options.share_web_process = false;
        if (std::strcmp(argv[i], "--start-timer") == 0) probe.start_timer = true;
        if (std::strcmp(argv[i], "--open") == 0 && i + 1 < argc) probe.to_open.push_back(argv[++i]);
    }
    {
        platform::gtk::WindowGlOff gl_off;
        if (!gtk_init_check(nullptr, nullptr)) {
            std::fputs("no display\n", stderr);
            return 1;
        }
    }
    probe.app = new platform::gtk::GtkApp(options);
    app::register_managed_state(*probe.app);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer) -> gboolean {
            if (Status s = app::create_start_windows(*probe.app); !s) {
                report_failure("fatal", s.error());
                std::_Exit(1);
            }
            if (Status s =
                    app::run_setup_hook(*probe.app, {.start_workers = true, .ready_popover = true});
                !s) {
                report_failure("fatal", s.error());
                std::_Exit(1);
            }
            for (const auto& spec : app::window_table())
                if (probe.app->web_view(spec.label)) probe.start_labels.push_back(spec.label);
            for (const auto& label : probe.start_labels) ask(new Question{&probe, label});
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    gtk_main();
    return 0;
}
