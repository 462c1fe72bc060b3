#pragma once
// The session's media players through MPRIS: every org.mpris.MediaPlayer2.* name on the
// session bus, its PlaybackStatus, and its Pause and Play methods (never PlayPause, which
// would start a player that was not playing).
#include "platform/platform.h"

namespace tandlet::platform::gtk {

inline constexpr const char* kMprisPrefix = "org.mpris.MediaPlayer2.";

class MprisPlayers : public MediaPlayers {
  public:
    Result<std::vector<std::string>> playing() override;
    Result<std::string> status(const std::string& player) override;
    Status pause(const std::string& player) override;
    Status play(const std::string& player) override;
};

}  // namespace tandlet::platform::gtk
