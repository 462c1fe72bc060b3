#pragma once
// The pages' `updater:check`, `updater:download_and_install` and `updater:close`.
#include "platform/platform.h"

namespace tandlet::updater {

// Manages the updater's state (with the program's own configuration) on `app` and adds the
// three facilities to the facility table.
void register_updater_facilities(platform::App& app);

}  // namespace tandlet::updater
