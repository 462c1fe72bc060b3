/*
 * Flattens pet layers into one picture and passes events on; a failed page delivery ends emit
 * before listeners hear it.
 */
#include "platform/platform.h"

#include <algorithm>

namespace tandlet::platform {

RgbaImage merged_desktop_pet_image(const DesktopPetLayers& layers) {
    RgbaImage image;
    if (layers.pet) image = *layers.pet;
    const RgbaImage* top = layers.countdown.get();
    if (!top) return image;
    // Layers of different sizes cannot be matched by index, so the countdown stands alone, as it
    // does without a pet.
    if (image.rgba.size() != top->rgba.size()) return *top;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        if (top->rgba[i + 3] != 0) std::copy_n(&top->rgba[i], 4, &image.rgba[i]);
    return image;
}

Status App::emit(const std::string& name, const Json& payload, const EventTarget& target) {
    if (auto delivered = deliver(name, payload, target); !delivered) return delivered;
    // Calling a copy, unlocked, lets a listener add another, which first hears the next event.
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
