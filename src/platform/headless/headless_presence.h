#pragma once
// The in-memory stand-in for the desktop's word on the user's presence: it reports only what
// its owner (a test, the driver) tells it, and only while someone watches.
#include <functional>
#include <optional>

#include "platform/platform.h"

namespace tandlet::platform::headless {

class HeadlessPresence : public Presence {
  public:
    void watch(int64_t idle_after_ms, std::function<void(const PresenceChange&)> changed) override {
        idle_after_ms_ = idle_after_ms;
        changed_ = std::move(changed);
    }
    void stop() override {
        idle_after_ms_.reset();
        changed_ = nullptr;
    }

    // The idle threshold of the running watch, or nothing while none runs.
    std::optional<int64_t> watching() const { return idle_after_ms_; }
    // Hands the change to the watch; false when nobody watches (the change is lost, as a
    // desktop's signal is while the program listens to none).
    bool report(const PresenceChange& change) {
        if (!changed_) return false;
        auto changed = changed_;  // the handler may stop or restart the watch
        changed(change);
        return true;
    }

  private:
    std::optional<int64_t> idle_after_ms_;
    std::function<void(const PresenceChange&)> changed_;
};

}  // namespace tandlet::platform::headless
