#pragma once
// The focus history written out for other programs: every completed session with all its
// stored columns, values as stored, as CSV (RFC 4180) or as a JSON array, optionally limited
// to a range of focus dates. Reads through a read-only connection, so it can run beside the
// program while the program keeps writing.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/result.h"
#include "history/sqlite.h"

namespace tandlet::history {

enum class ExportFormat { Csv, Json };

// Focus dates, inclusive; an open end when absent.
struct ExportRange {
    std::optional<std::string> from;
    std::optional<std::string> to;
};

// "csv" or "json"; anything else is an error naming the accepted values.
Result<ExportFormat> export_format(std::string_view text);
// Both dates "YYYY-MM-DD" and real calendar dates, and the start not after the end.
Result<ExportRange> export_range(const std::optional<std::string>& from,
                                 const std::optional<std::string>& to);

// An existing history database for reading, with the busy timeout that lets a write of the
// running program finish first.
Result<Connection> open_history_read_only(const std::filesystem::path& database);

// Writes the sessions in the order they were stored. Rows go out as they are read: a failure
// part way leaves what was written and gives the error.
Status write_history(Connection& db, ExportFormat format, const ExportRange& range,
                     std::ostream& out);

// One CSV field, quoted when it holds a comma, a double quote or a line break; a text that
// starts with =, +, -, @, a tab or a carriage return gets a leading single quote first, so
// that a spreadsheet shows it instead of running it as a formula.
std::string csv_field(std::string_view text);

}  // namespace tandlet::history
