#pragma once
// The update window: created on the first update-check request from Settings, told of each
// request, and shown, hidden or retitled only at its own page's request. Main thread.
#include <optional>
#include <string>

#include "command/command_table.h"
#include "common/json.h"
#include "common/result.h"
#include "common/windows.h"
#include "platform/platform.h"
#include "update_window/update_request.h"

namespace tandlet::update_window {

// `requesting_window` is the label of the calling window, supplied by the command layer.
Status update_open(platform::App& app, const std::string& requesting_window, bool manual);
Result<std::optional<UpdateRequestKind>> update_take_request(UpdateRequestState& state,
                                                             const std::string& requesting_window);
Status update_show(platform::App& app, const std::string& requesting_window);
Status update_hide(platform::App& app, const std::string& requesting_window);
Status update_set_title(platform::App& app, const std::string& requesting_window,
                        const std::string& title);

// The update window, made when an update check first needs it.
const platform::WindowSpec& update_window_spec();

void register_update_commands(command::CommandTable& table);

}  // namespace tandlet::update_window
