#include "system/appearance_watcher.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace tandlet::system {

std::optional<AppearanceSnapshot> appearance_watcher_step(platform::App& app,
                                                          std::optional<AppearanceSnapshot>& last) {
    auto changed = take_changed_appearance_snapshot(last, current_appearance_snapshot(app));
    // No page depends on this event, so an undeliverable one is simply dropped.
    if (changed) (void)app.emit(kAppearanceChanged, to_json(*changed));
    return changed;
}

void spawn_appearance_watcher(platform::App& app) {
    try {
        std::thread([&app] {
            std::optional<AppearanceSnapshot> last;
            for (;;) {
                appearance_watcher_step(app, last);
                std::this_thread::sleep_for(std::chrono::seconds(2));
            }
        }).detach();
    } catch (const std::system_error&) {
        std::fputs("failed to spawn thread\n", stderr);
        std::abort();
    }
}

}  // namespace tandlet::system
