/*
 * Turns the launch arguments into one CliRequest and builds the usage and help texts in English or
 * Chinese. GLib's option parser fills a set of flags and strings, and the parse then reduces them
 * to a single action or an error text. Nothing is printed or carried out here; that is left to the
 * caller. The language comes from a separate read of the settings file and from the process
 * locale, so it can be had before the application is built.
 */
#include "app/desktop/command_line.h"

#include <glib.h>

#include <array>
#include <clocale>
#include <memory>

#include <fmt/format.h>

#include "common/identity.h"
#include "platform/gtk/locale_language.h"
#include "platform/gtk/user_dirs.h"
#include "settings/settings_file.h"
#include "settings/settings_model.h"
#include "texts/native_texts.h"

namespace tandlet::app::desktop {

using namespace platform::gtk;

namespace {

// One option as the help lists it, in both languages.
struct OptionText {
    const char* option;
    const char* en;
    const char* zh;
};

// This table feeds the help alone; the parser has its own entries. A new option also goes into
// kUsageOptions, ParsedOptions and the entries and chosen tables of parse_command_line. The array
// size has to follow too: one larger than the list would leave null texts at the end.
constexpr std::array<OptionText, 15> kOptions = {{
    {"--start", "Start the timer", "开始计时"},
    {"--pause", "Pause the timer", "暂停计时"},
    {"--resume", "Resume the paused timer", "继续已暂停的计时"},
    {"--skip", "Skip the current phase", "跳过当前阶段"},
    {"--reset", "Reset the timer", "重置计时器"},
    {"--status", "Print the timer's state as one JSON line", "以一行 JSON 输出计时器状态"},
    {"--watch", "Print that line at every tick and phase change until Tandlet quits",
     "每次计时跳动和阶段变化时输出一行状态，直到 Tandlet 退出"},
    {"--settings", "Open the settings", "打开设置"},
    {"--activity", "Open the activity log", "打开活动记录"},
    {"--quit", "Quit Tandlet", "退出 Tandlet"},
    {"--export-history=csv|json", "Print every completed focus session",
     "输出所有已完成的专注记录"},
    {"--from=YYYY-MM-DD", "With --export-history: sessions from this date on",
     "与 --export-history 一起使用：从这一天开始的记录"},
    {"--to=YYYY-MM-DD", "With --export-history: sessions up to this date",
     "与 --export-history 一起使用：截至这一天的记录"},
    {"--version", "Print the version", "显示版本"},
    {"-h, --help", "Show this help", "显示此帮助"},
}};

constexpr const char* kUsageOptions =
    "[--start | --pause | --resume | --skip | --reset | --status | --watch | --settings | "
    "--activity | --quit | --export-history=csv|json [--from=YYYY-MM-DD] [--to=YYYY-MM-DD] | "
    "--version | --help]";

struct Texts {
    const char* usage;
    const char* description;
    const char* summary;
    const char* options;
    const char* notes;
};

constexpr Texts kEnglish = {
    "Usage:",
    identity::kDescription,
    "Without an option Tandlet starts, or opens the timer of the Tandlet that is already "
    "running.",
    "Options:",
    "The timer commands print the resulting timer state as one JSON line and start Tandlet\n"
    "when it is not running. --status, --watch and --quit need a running Tandlet.\n"
    "--export-history works with or without it.",
};

constexpr Texts kChinese = {
    "用法：",
    "带着像素宠物的菜单栏番茄钟伙伴。",
    "不带选项时启动 Tandlet；若 Tandlet 已在运行，则打开它的计时器。",
    "选项：",
    "计时命令以一行 JSON 输出执行后的计时器状态；Tandlet 未运行时会先启动它。\n"
    "--status、--watch 和 --quit 需要 Tandlet 正在运行。\n"
    "--export-history 无论 Tandlet 是否运行都可以使用。",
};

const Texts& texts(CliLanguage language) {
    return language == CliLanguage::Chinese ? kChinese : kEnglish;
}

// GLib's parser fills these (and the texts beside them in the parse).
struct ParsedOptions {
    // These are gboolean rather than bool because GLib writes a whole int through each pointer; a
    // one-byte bool would let it overwrite the neighbours.
    gboolean start = FALSE, pause = FALSE, resume = FALSE, skip = FALSE, reset = FALSE;
    gboolean status = FALSE, watch = FALSE, settings = FALSE, activity = FALSE, quit = FALSE;
    gboolean help = FALSE, version = FALSE;
};

// Keeps an option that was not given apart from one given empty: null becomes nullopt, while
// "--from=" stays a present, empty string.
std::optional<std::string> text_of(const char* value) {
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace

Result<CliRequest> parse_command_line(const std::vector<std::string>& args) {
    ParsedOptions o;
    g_autofree char* export_format = nullptr;
    g_autofree char* from = nullptr;
    g_autofree char* to = nullptr;
    const GOptionEntry entries[] = {
        {"start", 0, 0, G_OPTION_ARG_NONE, &o.start, nullptr, nullptr},
        {"pause", 0, 0, G_OPTION_ARG_NONE, &o.pause, nullptr, nullptr},
        {"resume", 0, 0, G_OPTION_ARG_NONE, &o.resume, nullptr, nullptr},
        {"skip", 0, 0, G_OPTION_ARG_NONE, &o.skip, nullptr, nullptr},
        {"reset", 0, 0, G_OPTION_ARG_NONE, &o.reset, nullptr, nullptr},
        {"status", 0, 0, G_OPTION_ARG_NONE, &o.status, nullptr, nullptr},
        {"watch", 0, 0, G_OPTION_ARG_NONE, &o.watch, nullptr, nullptr},
        {"settings", 0, 0, G_OPTION_ARG_NONE, &o.settings, nullptr, nullptr},
        {"activity", 0, 0, G_OPTION_ARG_NONE, &o.activity, nullptr, nullptr},
        {"quit", 0, 0, G_OPTION_ARG_NONE, &o.quit, nullptr, nullptr},
        {"export-history", 0, 0, G_OPTION_ARG_STRING, &export_format, nullptr, nullptr},
        {"from", 0, 0, G_OPTION_ARG_STRING, &from, nullptr, nullptr},
        {"to", 0, 0, G_OPTION_ARG_STRING, &to, nullptr, nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &o.version, nullptr, nullptr},
        {"help", 'h', 0, G_OPTION_ARG_NONE, &o.help, nullptr, nullptr},
        {},
    };
    // The help is ours (in the program's language), and so is the exit status of a bad
    // command line: GLib's own handling of either is switched off.
    g_autoptr(GOptionContext) context = g_option_context_new(nullptr);
    g_option_context_set_help_enabled(context, FALSE);
    g_option_context_add_main_entries(context, entries, nullptr);

    // Two slots more than the arguments: one for the closing null, and one so that argv[0] fits
    // even when args is empty. Three arguments give five zeroed slots, the last two of them null.
    g_auto(GStrv) argv = g_new0(gchar*, args.size() + 2);
    argv[0] = g_strdup(args.empty() ? identity::kAppId : args[0].c_str());
    for (size_t i = 1; i < args.size(); ++i) argv[i] = g_strdup(args[i].c_str());
    g_autoptr(GError) error = nullptr;
    // The strv form of the parse frees the strings it consumes and moves the rest up, so argv
    // still owns exactly what is left.
    if (!g_option_context_parse_strv(context, &argv, &error)) return fail(error->message);
    // What remains after the program's name was no option: "tandlet foo" leaves foo in argv[1] and
    // is refused.
    if (argv[0] && argv[1]) return fail(fmt::format("unexpected argument \"{}\"", argv[1]));

    CliRequest request;
    // Help and version are answered before the requests are counted, so "--help --start --pause"
    // shows the help instead of an error, and help wins over version.
    if (o.help) {
        request.action = CliAction::Help;
        return request;
    }
    if (o.version) {
        request.action = CliAction::Version;
        return request;
    }
    const std::pair<gboolean, CliAction> chosen[] = {
        {o.start, CliAction::Start},
        {o.pause, CliAction::Pause},
        {o.resume, CliAction::Resume},
        {o.skip, CliAction::Skip},
        {o.reset, CliAction::Reset},
        {o.status, CliAction::Status},
        {o.watch, CliAction::Watch},
        {o.settings, CliAction::Settings},
        {o.activity, CliAction::Activity},
        {o.quit, CliAction::Quit},
        {export_format != nullptr, CliAction::ExportHistory},
    };
    // Counts different requests, not occurrences: "--start --start" sets one flag and counts 1,
    // while "--start --pause" counts 2 and fails below. With none set the action stays at its
    // default, Launch.
    int count = 0;
    for (const auto& [set, action] : chosen)
        if (set) {
            request.action = action;
            ++count;
        }
    if (count > 1) return fail("one request at a time, please");
    // Relies on the action chosen by the loop: a date option on its own leaves it at Launch and is
    // refused here.
    if ((from || to) && request.action != CliAction::ExportHistory)
        return fail("--from and --to go with --export-history");
    // The format and the dates are passed on as typed; export_history checks them.
    if (export_format) request.export_format = export_format;
    request.from = text_of(from);
    request.to = text_of(to);
    return request;
}

CliLanguage cli_language(settings::AppLanguage setting, const char* locale) {
    // "system" as the pages' web view reads it: the character-type locale ("zh_CN.UTF-8").
    return texts::resolve_text_language(setting, language_tag_of_locale(locale)) ==
                   texts::TextLanguage::Zh
               ? CliLanguage::Chinese
               : CliLanguage::English;
}

CliLanguage program_language() {
    // Stays at System when the file cannot be read, the key is missing, its value is no string or
    // the name is unknown.
    auto chosen = settings::AppLanguage::System;
    const auto path = user_config_dir() / settings::kSettingsFileName;
    // Before any instance state exists: a read of its own, with nothing here that writes.
    if (auto object = settings::read_settings_object(path))
        if (auto it = object->find("language"); it != object->end() && it->is_string())
            chosen = settings::app_language_from_string(it->get<std::string>())
                         .value_or(settings::AppLanguage::System);
    // A null locale argument asks without changing anything. The answer is "C" until the process
    // has adopted its environment's locale, which run() does before it parses.
    return cli_language(chosen, std::setlocale(LC_CTYPE, nullptr));
}

std::string usage_line(CliLanguage language) {
    return fmt::format("{} tandlet {}", texts(language).usage, kUsageOptions);
}

std::string help_text(CliLanguage language) {
    const Texts& t = texts(language);
    std::string text = fmt::format("{} tandlet [OPTION]\n{}\n\n{}\n\n{}\n", t.usage, t.description,
                                   t.summary, t.options);
    // The option column is padded to 28 characters. The longest label, --export-history=csv|json,
    // has 25 and keeps three spaces before its text; one of 28 or more would run into it.
    for (const OptionText& option : kOptions)
        text += fmt::format("  {:<28}{}\n", option.option,
                            language == CliLanguage::Chinese ? option.zh : option.en);
    return text + "\n" + t.notes + "\n";
}

}  // namespace tandlet::app::desktop
