/*
 * Writes a small SQLite history out as CSV and JSON and compares the text with what is expected.
 * The fixture fills a database file in a temporary directory, and its write helper reopens that
 * file read-only for each export and collects the result in a string stream. Tests without the
 * fixture pin the field quoting, the formula guard and the checks on format names and date ranges.
 * The expected ids follow from insertion order, so a row added in the middle of the set-up would
 * shift them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "common/json.h"
#include "history/history_export.h"
#include "history/repository.h"
#include "support/temp_dir.h"

using namespace tandlet;
using namespace tandlet::history;

namespace {

// A history on disk with three completed sessions on three days (one whose texts need
// quoting) and one row that is not completed.
struct HistoryExport : ::testing::Test {
    test_support::TempDir dir;
    std::filesystem::path path = dir.path() / "tandlet.sqlite3";

    void SetUp() override {
        auto db = Connection::open(path.string());
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->execute_batch(kSessionsSchema).ok());
        // No ids are given, so the rows get 1 to 4 in this order. Row 3 is the one not completed,
        // which is why exports go from id 2 to id 4.
        ASSERT_TRUE(
            db->execute_batch("INSERT INTO sessions (started_at, ended_at, focus_date, "
                              "duration_seconds, completed) VALUES "
                              "('2025-03-06T09:00:00+01:00', '2025-03-06T09:25:00+01:00', "
                              "'2025-03-06', 1500, 1),"
                              "('2025-03-07T23:50:00+01:00', 'said \"late\", then\nstopped', "
                              "'2025-03-07', 1500, 1),"
                              "('2025-03-07T10:00:00+01:00', 'x', '2025-03-07', 600, 0),"
                              "('2025-03-08T08:00:00+01:00', '2025-03-08T08:50:00+01:00', "
                              "'2025-03-08', 3000, 1);")
                .ok());
    }

    // EXPECT is used because GoogleTest's ASSERT macros return without a value, which a function
    // that returns a string can't do.
    std::string write(ExportFormat format, ExportRange range = {}) {
        auto db = open_history_read_only(path);
        EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error());
        std::ostringstream out;
        Status written = write_history(*db, format, range, out);
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error());
        return out.str();
    }
};

TEST(HistoryExportCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    // A comma, a double quote, a line feed or a carriage return forces quotes, and inner quotes
    // are doubled; spaces at the ends don't count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" spaced ", " spaced "},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(csv_field(text), expected) << text;
}

TEST(HistoryExportCsv, AFieldThatASpreadsheetWouldRunAsAFormulaStartsWithAQuote) {
    // The guard apostrophe goes in first and quoting is applied to the result: a carriage return
    // followed by x gets the apostrophe in front, and the whole is then wrapped in quotes. In the
    // row before the last, the leading space is the first character, so the equals sign after it
    // doesn't count.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},  // still quoted for its carriage return
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"a=b", "a=b"},  // only the first character counts
        {" =x", " =x"},
        {"2025-03-07T09:00:00-05:00", "2025-03-07T09:00:00-05:00"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(csv_field(text), expected) << text;
}

TEST(HistoryExportInput, FormatsAndDatesAreCheckedBeforeAnythingIsRead) {
    EXPECT_EQ(*export_format("csv"), ExportFormat::Csv);
    EXPECT_EQ(*export_format("json"), ExportFormat::Json);
    for (const char* bad : {"", "CSV", "xml", "csv,json"}) {
        auto format = export_format(bad);
        ASSERT_FALSE(format.ok()) << bad;
        EXPECT_NE(format.error().find("csv or json"), std::string::npos) << format.error();
    }

    struct Case {
        std::optional<std::string> from, to;
        bool ok;
    };
    // Ranges are stricter than parse_date_key, which takes 2025-3-1: here month and day need two
    // digits. Either end may be missing, and equal ends are allowed, which gives one day.
    const std::vector<Case> ranges = {
        {std::nullopt, std::nullopt, true},
        {"2025-03-07", std::nullopt, true},
        {std::nullopt, "2025-03-07", true},
        {"2025-03-07", "2025-03-07", true},
        {"2024-02-29", "2025-01-01", true},
        {"2025-02-29", std::nullopt, false},  // not a calendar date
        {"2025-13-01", std::nullopt, false},
        {"2025-3-7", std::nullopt, false},
        {"yesterday", std::nullopt, false},
        {std::nullopt, "2025-03-07T00:00", false},
        {"2025-03-08", "2025-03-07", false},  // the start after the end
    };
    for (const auto& c : ranges) {
        auto range = export_range(c.from, c.to);
        EXPECT_EQ(range.ok(), c.ok) << c.from.value_or("-") << " .. " << c.to.value_or("-")
                                    << (range.ok() ? "" : ": " + range.error());
    }
    EXPECT_NE(export_range("2025-13-01", std::nullopt).error().find("--from"), std::string::npos);
}

TEST_F(HistoryExport, CsvHasTheStoredColumnsEveryCompletedRowAndCrLfLineEnds) {
    // Records end in CR LF, while the line feed inside row 2's quoted field stays as stored, so
    // splitting this output on line feeds alone would break that record in two.
    EXPECT_EQ(write(ExportFormat::Csv),
              "id,started_at,ended_at,focus_date,duration_seconds,completed\r\n"
              "1,2025-03-06T09:00:00+01:00,2025-03-06T09:25:00+01:00,2025-03-06,1500,1\r\n"
              "2,2025-03-07T23:50:00+01:00,\"said \"\"late\"\", then\nstopped\",2025-03-07,1500,"
              "1\r\n"
              "4,2025-03-08T08:00:00+01:00,2025-03-08T08:50:00+01:00,2025-03-08,3000,1\r\n");
}

TEST_F(HistoryExport, JsonIsOneArrayOfTheStoredColumns) {
    Json rows = Json::parse(write(ExportFormat::Json));
    ASSERT_EQ(rows.size(), 3u);
    // The export keeps the column names and writes completed as the number 1, unlike to_json for a
    // FocusSession, which has camel-case keys and a boolean.
    EXPECT_EQ(rows[1], Json::parse(R"({"id":2,"started_at":"2025-03-07T23:50:00+01:00",
        "ended_at":"said \"late\", then\nstopped","focus_date":"2025-03-07",
        "duration_seconds":1500,"completed":1})"));
    EXPECT_EQ(rows[2]["id"], 4);
}

TEST_F(HistoryExport, TheRangeLimitsByFocusDateInclusively) {
    auto ids = [&](ExportRange range) {
        std::vector<int64_t> out;
        for (const auto& row : Json::parse(write(ExportFormat::Json, std::move(range))))
            out.push_back(row["id"].get<int64_t>());
        return out;
    };
    EXPECT_EQ(ids({"2025-03-07", std::nullopt}), (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(ids({std::nullopt, "2025-03-07"}), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(ids({"2025-03-07", "2025-03-07"}), (std::vector<int64_t>{2}));
    // A range that matches nothing is no error: JSON gives an empty array and CSV still gives its
    // header line.
    EXPECT_EQ(ids({"2025-04-01", std::nullopt}), (std::vector<int64_t>{}));
    EXPECT_EQ(write(ExportFormat::Csv, {"2025-04-01", std::nullopt}),
              "id,started_at,ended_at,focus_date,duration_seconds,completed\r\n");
}

TEST_F(HistoryExport, ReadingChangesNothingAndAMissingFileIsNotCreated) {
    auto before = std::filesystem::last_write_time(path);
    (void)write(ExportFormat::Csv);
    EXPECT_EQ(std::filesystem::last_write_time(path), before);

    auto missing = dir.path() / "none" / "tandlet.sqlite3";
    auto db = open_history_read_only(missing);
    ASSERT_FALSE(db.ok());
    // rfind with position 0 can match only at the start, so this tests a prefix and leaves the
    // reason after the colon open.
    EXPECT_EQ(db.error().rfind("Failed to open database " + missing.string() + ": ", 0), 0u)
        << db.error();
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

}  // namespace

namespace {

TEST_F(HistoryExport, AFormulaIsNeutralisedInCsvAndKeptAsStoredInJson) {
    {
        // The inner scope ends the life of this connection before the exports open the same file.
        auto db = Connection::open(path.string());
        ASSERT_TRUE(db.ok());
        // Doubled apostrophes are SQL's escape for one, so the stored text is =cmd|' /C calc'!A0.
        // With no comma, double quote or line break in it, the CSV field gains the leading
        // apostrophe but no quotes.
        ASSERT_TRUE(db->execute_batch("INSERT INTO sessions (started_at, ended_at, focus_date, "
                                      "duration_seconds, completed) VALUES "
                                      "('2025-03-09T08:00:00+01:00', '=cmd|'' /C calc''!A0', "
                                      "'2025-03-09', 60, 1)")
                        .ok());
    }
    const std::string csv = write(ExportFormat::Csv, {"2025-03-09", std::nullopt});
    EXPECT_EQ(csv,
              "id,started_at,ended_at,focus_date,duration_seconds,completed\r\n"
              "5,2025-03-09T08:00:00+01:00,'=cmd|' /C calc'!A0,2025-03-09,60,1\r\n");
    Json rows = Json::parse(write(ExportFormat::Json, {"2025-03-09", std::nullopt}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["ended_at"], "=cmd|' /C calc'!A0");
}

}  // namespace
