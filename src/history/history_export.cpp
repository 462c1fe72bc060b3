/*
 * Writes completed focus sessions to a stream as CSV or JSON. The format and dates are validated
 * first by export_format and export_range, then write_history builds one query and passes each row
 * through read_row to the writer of the chosen format before stepping to the next, so the history
 * is not gathered in memory. The SELECT list, the CSV header and the JSON keys come from one
 * column table, and rows are matched to it by position.
 */
#include "history/history_export.h"

#include <array>

#include <fmt/format.h>

#include "common/json.h"
#include "history/dates.h"
#include "history/store.h"

namespace tandlet::history {

namespace {

// The order is a contract: read_row fetches columns 0 to 5 by number, and write_csv_row and
// json_row follow the same sequence. A column added or moved here must change in all three.
constexpr std::array<const char*, 6> kColumns = {"id",         "started_at",       "ended_at",
                                                 "focus_date", "duration_seconds", "completed"};
constexpr const char* kCrlf = "\r\n";  // RFC 4180 ends every record with CR LF

// The numbers stay 64-bit and completed stays an integer, so an export shows 1 rather than true
// and a long duration is not cut to 32 bits.
struct StoredRow {
    int64_t id = 0;
    std::string started_at;
    std::string ended_at;
    std::string focus_date;
    int64_t duration_seconds = 0;
    int64_t completed = 0;
};

// The texts are copied into strings, so the row stays usable after the statement steps on. One
// unreadable column fails the whole row and with it the export.
Result<StoredRow> read_row(const Statement& stmt) {
    constexpr const char* prefix = "Failed to read focus session: ";
    auto id = TRY(with_context(stmt.column_int64(0), prefix));
    auto started = TRY(with_context(stmt.column_text(1), prefix));
    auto ended = TRY(with_context(stmt.column_text(2), prefix));
    auto focus_date = TRY(with_context(stmt.column_text(3), prefix));
    auto duration = TRY(with_context(stmt.column_int64(4), prefix));
    auto completed = TRY(with_context(stmt.column_int64(5), prefix));
    return StoredRow{
        id, std::string(started), std::string(ended), std::string(focus_date), duration, completed};
}

void write_csv_header(std::ostream& out) {
    for (size_t i = 0; i < kColumns.size(); ++i) out << (i ? "," : "") << kColumns[i];
    out << kCrlf;
}

void write_csv_row(const StoredRow& row, std::ostream& out) {
    out << row.id << ',' << csv_field(row.started_at) << ',' << csv_field(row.ended_at) << ','
        << csv_field(row.focus_date) << ',' << row.duration_seconds << ',' << row.completed
        << kCrlf;
}

std::string json_row(const StoredRow& row) {
    Json object{{kColumns[0], row.id},
                {kColumns[1], row.started_at},
                {kColumns[2], row.ended_at},
                {kColumns[3], row.focus_date},
                {kColumns[4], row.duration_seconds},
                {kColumns[5], row.completed}};
    // Stored texts are not checked on the way in: bytes that are not UTF-8 must not end
    // the export.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Placeholders are numbered by the bounds present, in step with the index in write_history. With
// only an end date the text has "focus_date <= ?1"; with both, the end becomes ?2.
std::string select_statement(const ExportRange& range) {
    std::string sql =
        fmt::format("SELECT {} FROM sessions WHERE completed = 1", fmt::join(kColumns, ", "));
    if (range.from) sql += " AND focus_date >= ?1";
    if (range.to) sql += range.from ? " AND focus_date <= ?2" : " AND focus_date <= ?1";
    return sql + " ORDER BY id";
}

}  // namespace

std::string csv_field(std::string_view text) {
    // A spreadsheet runs a cell that starts like a formula; a leading quote makes it text
    // there, which is the usual mitigation (JSON goes to programs and keeps the value as is).
    std::string field;
    // The emptiness test must come first, since front() on an empty text is undefined.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        field = "'";
    field += text;
    // Tested after the leading quote is added, so both rules can apply: =1+2,3 becomes "'=1+2,3",
    // and a"b becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

Result<ExportFormat> export_format(std::string_view text) {
    if (text == "csv") return ExportFormat::Csv;
    if (text == "json") return ExportFormat::Json;
    return fail(ErrorKind::InvalidArgument,
                fmt::format("unknown export format \"{}\" (use csv or json)", text));
}

Result<ExportRange> export_range(const std::optional<std::string>& from,
                                 const std::optional<std::string>& to) {
    // Each pair points to an optional, so *value is the optional and **value its text. An absent
    // bound is skipped and leaves that end open.
    for (const auto& [name, value] : {std::pair{"--from", &from}, std::pair{"--to", &to}}) {
        if (!*value) continue;
        // Dates compare as text with the stored keys: only the exact form may pass.
        auto day = parse_date_key(**value);
        // Formatting the parsed day back exposes a missing zero: 2025-3-7 would return as
        // 2025-03-07 and be refused. As text it would sort after 2025-12-01.
        if (!day || format_date_key(*day) != **value)
            return fail(
                ErrorKind::InvalidArgument,
                fmt::format("{}: \"{}\" is not a date of the form YYYY-MM-DD", name, **value));
    }
    // Date keys of this form order as text.
    if (from && to && *from > *to)
        return fail(ErrorKind::InvalidArgument,
                    fmt::format("--from {} is after --to {}", *from, *to));
    return ExportRange{from, to};
}

Result<Connection> open_history_read_only(const std::filesystem::path& database) {
    auto db = Connection::open_read_only(database.string());
    if (!db)
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", database.string(), db.error()));
    if (auto s = db->set_busy_timeout(kBusyTimeoutMs); !s)
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", database.string(), s.error()));
    return db;
}

Status write_history(Connection& db, ExportFormat format, const ExportRange& range,
                     std::ostream& out) {
    auto stmt =
        TRY(with_context(db.prepare(select_statement(range)), "Failed to read focus sessions: "));
    int index = 1;
    // The index advances only for a bound that is present, which keeps it equal to the numbers in
    // select_statement. All binding precedes the first output, so a failure up to here writes
    // nothing.
    for (const auto& bound : {range.from, range.to}) {
        if (!bound) continue;
        if (auto s = stmt.bind_text(index++, *bound); !s)
            return with_context(std::move(s), "Failed to read focus sessions: ");
    }
    if (format == ExportFormat::Csv) write_csv_header(out);
    if (format == ExportFormat::Json) out << '[';
    // The separator goes before each row, so no comma trails the last one. An empty result gives
    // "[", a line break and "]" in JSON, or the header alone in CSV. An error inside the loop
    // returns with the JSON array still open.
    for (size_t n = 0;; ++n) {
        auto more = TRY(with_context(stmt.step(), "Failed to read focus sessions: "));
        if (!more) break;
        auto row = TRY(read_row(stmt));
        if (format == ExportFormat::Csv)
            write_csv_row(row, out);
        else
            out << (n ? ",\n" : "\n") << json_row(row);
    }
    if (format == ExportFormat::Json) out << "\n]\n";
    // Stream errors stick, so one check after the loop covers every row. Flushing first brings out
    // a failure that buffered output would still hide.
    out.flush();
    if (!out)
        return fail(ErrorKind::Io, "Failed to write the focus history: the output was closed");
    return {};
}

}  // namespace tandlet::history
