#include "platform/platform.h"

namespace tandlet::platform {

Status App::emit(const std::string& name, const Json& payload, const EventTarget& target) {
    if (auto delivered = deliver(name, payload, target); !delivered) return delivered;
    std::vector<EventListener> listeners;
    {
        std::lock_guard lock(listeners_mutex_);
        listeners = listeners_;
    }
    for (const auto& listener : listeners) listener(name, payload, target);
    return {};
}

void App::add_listener(EventListener listener) {
    std::lock_guard lock(listeners_mutex_);
    listeners_.push_back(std::move(listener));
}

}  // namespace tandlet::platform
