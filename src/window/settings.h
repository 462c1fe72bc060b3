#pragma once
// The settings record and its file; the commands are in settings_commands.h.
#include "window/settings_file.h"
#include "window/settings_model.h"
