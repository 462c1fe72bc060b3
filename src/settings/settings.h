#pragma once
// The settings record and its file; the commands are in settings_commands.h.
#include "settings/settings_file.h"
#include "settings/settings_model.h"
