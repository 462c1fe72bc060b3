#pragma once
// In-memory stand-ins for the desktop's Do Not Disturb switch, its media players and its
// event sounds, set and read by tests and the driver. Each change they undergo is written to
// one log shared with the notifier, so a test can tell what happened in which order.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tandlet::platform::headless {

// What happened on the simulated desktop, in order: "dnd on", "dnd off", "notify <title>",
// "pause <player>", "play <player>", "sound <name>".
class DesktopLog {
  public:
    void add(std::string entry);
    std::vector<std::string> entries() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// A desktop with one switch, off at first. A desktop without a switch answers null, as the
// real backend does where it finds none; a failing one answers errors.
class HeadlessDoNotDisturb : public DoNotDisturb {
  public:
    explicit HeadlessDoNotDisturb(DesktopLog& log) : log_(log) {}
    Result<Json> current() override;
    Status turn_on(const Json& restore_to) override;
    Status restore(const Json& restore_to) override;

    struct Switch {
        bool available = true;
        bool on = false;
        bool fails = false;
    };
    Switch state() const;
    void set_state(const Switch& state);

  private:
    void set_on(bool on);  // the lock is held

    DesktopLog& log_;
    mutable std::mutex mutex_;
    Switch switch_;
};

struct PlayerState {
    std::string status = "Playing";  // "Playing", "Paused" or "Stopped"
    bool fails = false;              // every call to it answers an error
};

// The session's players by bus name; none at first. Pause and Play change the status as a
// player does; a player that is gone answers as a vanished bus name would.
class HeadlessMediaPlayers : public MediaPlayers {
  public:
    explicit HeadlessMediaPlayers(DesktopLog& log) : log_(log) {}
    Result<std::vector<std::string>> playing() override;
    Result<std::string> status(const std::string& player) override;
    Status pause(const std::string& player) override;
    Status play(const std::string& player) override;

    std::map<std::string, PlayerState> players() const;
    void set_players(std::map<std::string, PlayerState> players);

  private:
    Result<PlayerState*> find(const std::string& player);  // the lock is held

    DesktopLog& log_;
    mutable std::mutex mutex_;
    std::map<std::string, PlayerState> players_;
};

// The notification server plays sounds until told otherwise.
class HeadlessEventSound : public EventSound {
  public:
    explicit HeadlessEventSound(DesktopLog& log) : log_(log) {}
    bool notifications_play_sounds() override;
    Status play(const std::string& sound) override;

    void set_notifications_play_sounds(bool plays);
    std::vector<std::string> played() const;

  private:
    DesktopLog& log_;
    mutable std::mutex mutex_;
    bool server_plays_ = true;
    std::vector<std::string> played_;
};

}  // namespace tandlet::platform::headless
