#pragma once
// The program's command line: one request per launch, read with GLib's option parser, and
// the help and usage texts in the program's language.
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "settings/settings_model.h"

namespace tandlet::app::desktop {

enum class CliAction {
    Launch,  // no option: start, or open the running instance's timer
    Start,
    Pause,
    Resume,
    Skip,
    Reset,
    Status,
    Watch,
    Settings,
    Activity,
    Quit,
    ExportHistory,
    Help,
    Version,
};

struct CliRequest {
    CliAction action = CliAction::Launch;
    std::string export_format;  // with ExportHistory
    std::optional<std::string> from;
    std::optional<std::string> to;
};

// `args` is the whole command line, the program's name first. An unknown option, a stray
// argument, two requests at once or a date range without an export give the error's text.
Result<CliRequest> parse_command_line(const std::vector<std::string>& args);

enum class CliLanguage { English, Chinese };

// The language of the settings: "zh", "en", or "system", the character-type `locale` (of
// setlocale) as the pages read it, Chinese when it names Chinese.
CliLanguage cli_language(settings::AppLanguage setting, const char* locale);
// That language for this user's settings ("system" when they cannot be read) and this
// process's locale. Reads the settings file and never writes it.
CliLanguage program_language();

std::string help_text(CliLanguage language);
// One line, without its line feed.
std::string usage_line(CliLanguage language);

}  // namespace tandlet::app::desktop
