/*
 * A listener on the headless app copies every event it is handed into one list, and tests drain
 * that list after acting on `app`. The listener is added before state is registered and setup
 * runs, so events published during setup are recorded too. The listener and the draining methods
 * share the list under one mutex.
 */
#pragma once
// A started back end on the in-memory platform that records every published event.
#include <mutex>
#include <string>
#include <vector>

#include "app/setup.h"
#include "platform/headless/headless_app.h"
#include "support/temp_dir.h"

namespace tandlet::test_support {

struct RecordedEvent {
    std::string name;
    Json payload;
    platform::EventTarget target;
};

class RecordingApp {
  public:
    // With `run_setup` false, the listener and managed state are in place but no start windows
    // exist and the setup hook has not run.
    explicit RecordingApp(bool run_setup = true)
        : app(dirs.path() / "config", dirs.path() / "data") {
        app.add_listener([this](const std::string& name, const Json& payload,
                                const platform::EventTarget& target) {
            std::lock_guard lock(mutex);
            events.push_back({name, payload, target});
        });
        app::register_managed_state(app);
        if (run_setup) {
            (void)app::create_start_windows(app);
            (void)app::run_setup_hook(app, {.start_workers = false});
            app.drain_main_queue();
        }
    }

    std::vector<RecordedEvent> take_events() {
        std::lock_guard lock(mutex);
        // The exchange leaves the list empty, so a second call returns only events recorded since
        // the first.
        return std::exchange(events, {});
    }
    // This drains the record as well: the payloads and targets of the events named here are gone
    // afterwards.
    std::vector<std::string> take_event_names() {
        std::vector<std::string> names;
        for (auto& e : take_events()) names.push_back(e.name);
        return names;
    }

    // Declared before `app`, whose constructor needs its paths; members are destroyed in reverse
    // order, so the folder outlives the app.
    TempDir dirs;
    platform::headless::HeadlessApp app;
    std::mutex mutex;
    std::vector<RecordedEvent> events;
};

}  // namespace tandlet::test_support
