/*
 * Keeps a list of unwritten focus rows on disk as one JSON array, which is read whole and replaced
 * whole. An empty list and an absent file mean the same in both directions. The kind of a read
 * error matters to the recorder: it moves a Corrupt file aside, but leaves the file in place and
 * tries again later after other kinds.
 */
#include "history/kept_rows.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/file_io.h"
#include "common/json.h"
#include "common/json_field.h"
#include "common/json_reader.h"

namespace tandlet::history {

namespace {

// The keys must match those in row_of. The focus date is not kept, because inserting the row
// derives it from the start.
Json row_json(const NewFocusSession& row) {
    return Json{{"startedAt", row.started_at},
                {"endedAt", row.ended_at},
                {"durationSeconds", row.duration_seconds}};
}

// Checks only that the fields can be read; whether the times parse is left to the insert.
Result<NewFocusSession> row_of(const Json& j) {
    if (!j.is_object()) return fail(ErrorKind::Corrupt, "a kept row is not an object");
    const auto started = read_field<std::string>(j, "startedAt");
    const auto ended = read_field<std::string>(j, "endedAt");
    const auto duration = read_field<uint32_t>(j, "durationSeconds");
    if (!started || !ended || !duration)
        return fail(ErrorKind::Corrupt, "a kept row lacks its start, end or length");
    return NewFocusSession{*started, *ended, *duration};
}

}  // namespace

Result<std::vector<NewFocusSession>> read_kept_rows(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // Only a check that succeeds and finds nothing counts as no rows. Reporting an unreadable
        // file as empty would let the caller replace it and lose its rows.
        if (!std::filesystem::exists(file, ec) && !ec) return std::vector<NewFocusSession>{};
        return fail(ErrorKind::Io, fmt::format("Failed to read {}", file.string()));
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    auto value = read_json(text);
    if (!value)
        return fail(ErrorKind::Corrupt,
                    fmt::format("Failed to read {}: {}", file.string(), value.error()));
    if (!value->is_array())
        return fail(ErrorKind::Corrupt,
                    fmt::format("Failed to read {}: not a list of rows", file.string()));
    std::vector<NewFocusSession> rows;
    for (const Json& j : *value) {
        auto row = row_of(j);
        // One bad row fails the whole file, so no shortened list is returned that could later
        // overwrite the rest.
        if (!row)
            return fail(ErrorKind::Corrupt,
                        fmt::format("Failed to read {}: {}", file.string(), row.error()));
        rows.push_back(std::move(*row));
    }
    return rows;
}

Status write_kept_rows(const std::filesystem::path& file,
                       const std::vector<NewFocusSession>& rows) {
    if (rows.empty()) {
        std::error_code ec;
        // Removing a file that is not there sets no error, so saving an empty list twice succeeds.
        std::filesystem::remove(file, ec);
        if (ec)
            return fail(ErrorKind::Io,
                        fmt::format("Failed to remove {}: {}", file.string(), ec.message()));
        sync_folder(file.parent_path());
        return {};
    }
    Json list = Json::array();
    for (const auto& row : rows) list.push_back(row_json(row));
    // With the default handler, dump throws on bytes that are not UTF-8; here they are replaced
    // and the other rows are still saved.
    const std::string text = list.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::filesystem::path temporary = file;
    // The process id keeps two running programs from sharing a temporary file, which lies in the
    // target's folder.
    temporary += fmt::format(".{}.tmp", ::getpid());
    auto failure = replace_file(
        {.target = file, .temporary = temporary, .mode = mode_t(0600), .write = [&](int fd) {
             return write_all(fd, text);
         }});
    if (failure)
        return fail(ErrorKind::Io,
                    fmt::format("Failed to write {}: {}", file.string(), failure->cause.text));
    return {};
}

}  // namespace tandlet::history
