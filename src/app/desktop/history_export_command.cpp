/*
 * Writes the focus history to a stream straight from the database file, opened read-only, so no
 * running instance is involved. The format and range are checked before the disk is touched, and
 * the first failure ends the export with one line on the error stream.
 */
#include "app/desktop/history_export_command.h"

#include <system_error>

#include "history/history_export.h"
#include "history/store.h"
#include "platform/gtk/user_dirs.h"

namespace tandlet::app::desktop {

using namespace platform::gtk;

namespace {

constexpr int kFailed = 1;
constexpr int kBadInput = 2;

int say(std::ostream& err, const std::string& text, int status) {
    err << "tandlet: " << text << '\n';
    err.flush();
    return status;
}

}  // namespace

int export_history(const CliRequest& request, std::ostream& out, std::ostream& err) {
    auto format = history::export_format(request.export_format);
    if (!format) return say(err, format.error(), kBadInput);
    auto range = history::export_range(request.from, request.to);
    if (!range) return say(err, range.error(), kBadInput);
    const std::filesystem::path database = user_data_dir() / history::kDatabaseFileName;
    std::error_code ec;
    // The error_code form does not throw: a missing file and a failed lookup both count as no
    // history, with status 2 rather than 1.
    if (!std::filesystem::is_regular_file(database, ec))
        return say(err, "no focus history at " + database.string(), kBadInput);
    auto db = history::open_history_read_only(database);
    if (!db) return say(err, db.error(), kFailed);
    if (Status written = history::write_history(*db, *format, *range, out); !written)
        return say(err, written.error(), kFailed);
    return 0;
}

}  // namespace tandlet::app::desktop
