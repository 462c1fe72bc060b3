#pragma once
// The notch shelf's readiness handshake: the shelf is shown only once its page has drawn and
// notch mode still wants it.
#include <atomic>

#include "command/command_table.h"
#include "common/result.h"
#include "common/windows.h"
#include "platform/platform.h"

namespace tandlet::display_mode {

// Managed state of the notch shelf's handshake. Main thread.
struct NotchState {
    // Set once the notch page has drawn its first frame; never cleared.
    std::atomic<bool> window_ready{false};
    // Set while notch mode is applied on a screen with a notch.
    std::atomic<bool> wants_visibility{false};
};
NotchState& notch_state(platform::App& app);

// Shows the notch window when its page is ready and notch mode wants it.
Status show_notch_window_if_ready(platform::App& app);
// The notch page has drawn its first frame.
Status notch_window_ready(platform::App& app);

// `notch_geometry` and `notch_window_ready`.
void register_notch_commands(command::CommandTable& table);

}  // namespace tandlet::display_mode
