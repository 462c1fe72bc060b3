#pragma once
// The desktop's event sounds through libcanberra: a sound of the freedesktop sound theme,
// played in the "event" role so the sound server plays it at the desktop's event-sound
// volume. Whether the notification server plays a notification's sound itself comes from its
// GetCapabilities ("sound").
#include <mutex>

#include "platform/platform.h"

struct ca_context;

namespace tandlet::platform::gtk {

class CanberraEventSound : public EventSound {
  public:
    CanberraEventSound() = default;
    ~CanberraEventSound() override;
    CanberraEventSound(const CanberraEventSound&) = delete;
    CanberraEventSound& operator=(const CanberraEventSound&) = delete;

    bool notifications_play_sounds() override;
    Status play(const std::string& sound) override;

  private:
    std::mutex mutex_;
    ca_context* context_ = nullptr;  // made at the first sound: most runs never need one
};

}  // namespace tandlet::platform::gtk
