// The focus history at scale: 100,000 sessions over ten years, queried the way the activity
// view does (heatmap and hourly summary over twelve weeks, streak, statistics), and a
// ten-year heatmap. Every iteration goes through the command layer, so opening the store
// (connection, busy timeout, schema batch) is part of each measurement.
//
// After the benchmarks the budgets are checked: the four activity commands together at most
// 20 ms, the ten-year heatmap at most 50 ms, and each command at most 1.5 times the same SQL
// run by the sqlite3 shell on the same file in the same run. Each figure is the best of seven
// rounds, as other work on the machine only ever adds time; the program ends with status 1
// when a budget is missed. With --benchmark_filter only the chosen benchmarks run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include <fmt/format.h>

#include "app/page_requests.h"
#include "history/dates.h"
#include "history/queries.h"
#include "history/repository.h"
#include "history/sqlite.h"
#include "history/store.h"
#include "platform/headless/headless_app.h"
#include "support/temp_dir.h"

using namespace tandlet;

namespace {

constexpr int kSessions = 100000;
constexpr int kDays = 3650;
const date::sys_days kFirstDay{date::year{2015} / 3 / 1};
const date::sys_days kToday = kFirstDay + date::days{kDays - 1};

struct History {
    test_support::TempDir dir;
    platform::headless::HeadlessApp app{dir.path() / "config", dir.path() / "data"};

    History() {
        auto db = history::open_store(app);
        if (!db || !db->execute_batch("BEGIN").ok()) std::abort();
        // Sessions are stored in the order they happen, as the timer worker writes them.
        std::mt19937 rng(20250307);
        std::uniform_int_distribution<int> day(0, kDays - 1);
        std::uniform_int_distribution<int> minute_of_day(6 * 60, 23 * 60 + 59);
        std::uniform_int_distribution<int> summer(0, 1);
        std::vector<std::pair<history::SysNanos, std::chrono::hours>> starts;
        for (int i = 0; i < kSessions; ++i) {
            const auto offset = std::chrono::hours(summer(rng) ? 2 : 1);
            starts.emplace_back((kFirstDay + date::days{day(rng)}).time_since_epoch() +
                                    std::chrono::minutes(minute_of_day(rng)) - offset,
                                offset);
        }
        std::sort(starts.begin(), starts.end());
        for (const auto& [start, offset] : starts) {
            const history::SysNanos end = start + std::chrono::seconds(1500);
            auto row = history::insert_completed_session(
                *db, {history::format_rfc3339(start, offset), history::format_rfc3339(end, offset),
                      1500});
            if (!row) std::abort();
        }
        if (!db->execute_batch("COMMIT").ok()) std::abort();
    }

    Json invoke(const char* cmd, const Json& args) {
        auto result = app::handle_page_request(app, "activity", cmd, args);
        if (!result) std::abort();
        return std::move(result).value();
    }
};

History& history() {
    static History h;
    return h;
}

Json range(int days) {
    return Json{{"startDate", history::format_date_key(kToday - date::days{days - 1})},
                {"endDate", history::format_date_key(kToday)}};
}

Json today() {
    return Json{{"today", history::format_date_key(kToday)}};
}

void BM_ActivityViewCommands(benchmark::State& state) {
    History& h = history();
    const Json weeks = range(84);
    for (auto _ : state) {
        benchmark::DoNotOptimize(h.invoke("focus_heatmap", weeks));
        benchmark::DoNotOptimize(h.invoke("focus_hourly_summary", weeks));
        benchmark::DoNotOptimize(h.invoke("focus_streak", today()));
        benchmark::DoNotOptimize(h.invoke("focus_statistics", today()));
    }
}
BENCHMARK(BM_ActivityViewCommands)->Unit(benchmark::kMillisecond);

void BM_Command(benchmark::State& state, const char* cmd, Json args) {
    History& h = history();
    for (auto _ : state) benchmark::DoNotOptimize(h.invoke(cmd, args));
}
BENCHMARK_CAPTURE(BM_Command, heatmap_84_days, "focus_heatmap", range(84))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, hourly_84_days, "focus_hourly_summary", range(84))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, streak, "focus_streak", today())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, statistics, "focus_statistics", today())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, heatmap_3650_days, "focus_heatmap", range(3650))
    ->Unit(benchmark::kMillisecond);
// A range far longer than the history: the cost follows the size of the answer.
BENCHMARK_CAPTURE(BM_Command, heatmap_100_years, "focus_heatmap", range(36500))
    ->Unit(benchmark::kMillisecond);

void BM_OpenStore(benchmark::State& state) {
    History& h = history();
    for (auto _ : state) benchmark::DoNotOptimize(history::open_store(h.app).ok());
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMicrosecond);

// Wall and processor time of one run, in milliseconds. On a shared machine wall time also
// counts the waits for a processor; processor time is what the run itself costs.
struct Figures {
    double wall_ms = 0;
    double cpu_ms = 0;
};

// The lowest of each figure, as other work on the machine only ever adds time.
Figures best(const std::vector<Figures>& runs) {
    Figures out = runs.front();
    for (const Figures& f : runs) {
        out.wall_ms = std::min(out.wall_ms, f.wall_ms);
        out.cpu_ms = std::min(out.cpu_ms, f.cpu_ms);
    }
    return out;
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One call's figures: the call is repeated for about 150 ms of processor time, as the
// shell's statements are below, and the figures divided among the calls.
template <class Call>
Figures per_call(Call&& call) {
    const double cpu_start = thread_cpu_ms();
    const auto wall_start = std::chrono::steady_clock::now();
    int calls = 0;
    do {
        call();
        ++calls;
    } while (calls < 3 || thread_cpu_ms() - cpu_start < 150.0);
    const std::chrono::duration<double, std::milli> wall =
        std::chrono::steady_clock::now() - wall_start;
    return {wall.count() / calls, (thread_cpu_ms() - cpu_start) / calls};
}

// One SQL statement with its parameters, as the sqlite3 shell runs it on the history file.
// The shell gets the values written into the statement as string literals: binding them with
// `.parameter set` would run statements of its own on the connection (reading the schema
// among them), which a script without the query would then take away from a fresh run.
class ShellQuery {
  public:
    // Fresh: each run opens the file anew, as every command does, so the statement also
    // reads the schema and starts from an empty page cache. Warm: all runs share one
    // connection and its page cache.
    enum class Connection { Fresh, Warm };

    ShellQuery(std::string sql, std::vector<std::string> parameters)
        : sql_(std::move(sql)),
          parameters_(std::move(parameters)),
          shell_sql_(with_values(sql_, parameters_)) {}

    // How many copies of the statement one script holds: enough for about 150 ms of
    // statements, so the jitter of the shell's start stays small beside them.
    std::optional<int> copies(const std::filesystem::path& db, const std::filesystem::path& dir,
                              Connection mode) const {
        auto probe = per_statement(db, dir, mode, 3);
        if (!probe) return std::nullopt;
        return std::clamp(int(150.0 / std::max(probe->cpu_ms, 0.01)), 3, 2000);
    }

    // The figures of one run of the statement. The shell's start, and for fresh runs the
    // opening of the file, are taken out by timing a script that leaves the statement out
    // beside a script with `copies` of it.
    std::optional<Figures> per_statement(const std::filesystem::path& db,
                                         const std::filesystem::path& dir, Connection mode,
                                         int copies) const {
        auto without = run(db, dir, mode, copies, false);
        auto with = run(db, dir, mode, copies, true);
        if (!without || !with) return std::nullopt;
        return Figures{std::max(0.0, with->wall_ms - without->wall_ms) / copies,
                       std::max(0.0, with->cpu_ms - without->cpu_ms) / copies};
    }

    // The number of rows the shell answers, and the number the same statement with the same
    // values gives through this program's own connection: equal when the shell ran the query
    // that is timed (a value the shell read differently would mostly match no row).
    std::optional<size_t> shell_rows(const std::filesystem::path& db,
                                     const std::filesystem::path& dir) const {
        const auto script = dir / "shell-rows.sql";
        const auto answer = dir / "shell-rows.txt";
        {
            std::ofstream out(script);
            out << ".output " << shell_argument(answer.string()) << "\n";
            out << ".open " << shell_argument(db.string()) << "\n";
            out << shell_sql_ << ";\n";
        }
        if (!run_shell(script)) return std::nullopt;
        std::ifstream in(answer);
        size_t rows = 0;
        for (std::string line; std::getline(in, line);) ++rows;
        return rows;
    }

    std::optional<size_t> program_rows(const std::filesystem::path& db) const {
        auto connection = history::Connection::open_read_only(db.string());
        if (!connection) return std::nullopt;
        auto stmt = connection->prepare(sql_);
        if (!stmt) return std::nullopt;
        for (size_t i = 0; i < parameters_.size(); ++i)
            if (!stmt->bind_text(int(i) + 1, parameters_[i])) return std::nullopt;
        size_t rows = 0;
        for (;;) {
            auto row = stmt->step();
            if (!row) return std::nullopt;
            if (!*row) return rows;
            ++rows;
        }
    }

  private:
    std::optional<Figures> run(const std::filesystem::path& db, const std::filesystem::path& dir,
                               Connection mode, int copies, bool with_statement) const {
        const auto script = dir / "shell-script.sql";
        {
            std::ofstream out(script);
            // Rows are formatted as usual and written nowhere.
            out << ".output /dev/null\n";
            const int connections = mode == Connection::Fresh ? copies : 1;
            for (int c = 0; c < connections; ++c) {
                out << ".open " << shell_argument(db.string()) << "\n";
                const int statements = mode == Connection::Fresh ? 1 : copies;
                if (with_statement)
                    for (int i = 0; i < statements; ++i) out << shell_sql_ << ";\n";
            }
        }
        const double cpu_before = children_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        const bool ran = run_shell(script);
        const auto end = std::chrono::steady_clock::now();
        if (!ran) return std::nullopt;
        return Figures{std::chrono::duration<double, std::milli>(end - start).count(),
                       children_cpu_ms() - cpu_before};
    }

    // The shell gives back the memory of a closed connection's page cache to the system, and
    // faults it in again for the next one: in a small process that alone about doubles a
    // fresh connection's cost of a long scan. A long-lived process such as this program's
    // keeps its heap, so the shell is asked to keep its too.
    static bool run_shell(const std::filesystem::path& script) {
        const std::string command = fmt::format(
            "GLIBC_TUNABLES=glibc.malloc.trim_threshold=1073741824 "
            "sqlite3 -batch -bail < '{}'",
            script.string());
        return std::system(command.c_str()) == 0;
    }

    // The statement with each parameter ?N replaced by its value as an SQL text literal.
    static std::string with_values(const std::string& sql, const std::vector<std::string>& values) {
        std::string out;
        for (size_t i = 0; i < sql.size(); ++i) {
            if (sql[i] != '?') {
                out += sql[i];
                continue;
            }
            size_t n = 0;
            while (i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1])))
                n = n * 10 + size_t(sql[++i] - '0');
            out += '\'';
            for (char c : values.at(n - 1))
                out += c == '\'' ? std::string("''") : std::string(1, c);
            out += '\'';
        }
        return out;
    }

    // One argument of a dot command: in double quotes, where a backslash escapes.
    static std::string shell_argument(const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }

    // Processor time of every child process waited for so far.
    static double children_cpu_ms() {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    }

    std::string sql_;
    std::vector<std::string> parameters_;
    std::string shell_sql_;
};

class Report {
  public:
    void figures(const std::string& what, const Figures& f, const std::string& note = "") {
        std::printf("  %-40s %8.3f %8.3f   %s\n", what.c_str(), f.cpu_ms, f.wall_ms, note.c_str());
    }
    void verdict(const std::string& what, const Figures& f, const std::string& budget, bool met) {
        all_met_ = all_met_ && met;
        figures(what, f, fmt::format("{:<34} {}", budget, met ? "ok" : "MISSED"));
    }
    void missing(const std::string& what, const char* why) {
        all_met_ = false;
        std::printf("  %-40s not measured: %s\n", what.c_str(), why);
    }
    bool all_met() const { return all_met_; }

  private:
    bool all_met_ = true;
};

// Budgets are judged on processor time: wall time also counts the waits for a processor, and
// on a busy machine those can be most of it. Processor time still grows when other work
// shares the caches, so the load average is shown with the figures, and every figure is the
// best of seven rounds that each time a command, then its SQL in the shell, in turn: a busy
// spell weighs on both sides of a comparison alike. Each command is set against the shell
// running its SQL on a fresh connection, since every command opens its own (the shell's
// warm-connection figure is shown beside it). On an idle machine the wall times come out
// about the same as the processor times.
constexpr int kRounds = 7;

bool check_budgets() {
    History& h = history();
    const auto db = *history::database_path(h.app);
    const auto dir = h.dir.path();
    const std::string first_of_weeks = history::format_date_key(kToday - date::days{83});
    const std::string first_of_years = history::format_date_key(kToday - date::days{kDays - 1});
    const std::string last = history::format_date_key(kToday);
    struct Command {
        const char* label;
        const char* cmd;
        Json args;
        ShellQuery query;
    };
    const std::vector<Command> commands = {
        {"focus_heatmap, 84 days",
         "focus_heatmap",
         range(84),
         {history::queries::kDayTotalsBetween, {first_of_weeks, last}}},
        {"focus_hourly_summary, 84 days",
         "focus_hourly_summary",
         range(84),
         {history::queries::kHourlyRows, {first_of_weeks, last}}},
        {"focus_streak", "focus_streak", today(), {history::queries::kFocusDates, {}}},
        {"focus_statistics", "focus_statistics", today(), {history::queries::kAllDayTotals, {}}},
        {"focus_heatmap, 3,650 days",
         "focus_heatmap",
         range(kDays),
         {history::queries::kDayTotalsBetween, {first_of_years, last}}},
    };
    // What the rounds gather for each command, in the same order.
    struct Measured {
        size_t rows = 0;
        int fresh_copies = 0;
        int warm_copies = 0;
        std::vector<Figures> runs, fresh_runs, warm_runs;
    };
    std::vector<Measured> measured(commands.size());

    Report report;
    for (size_t i = 0; i < commands.size(); ++i) {
        const ShellQuery& query = commands[i].query;
        const auto rows = query.shell_rows(db, dir);
        if (!rows || rows != query.program_rows(db)) {
            report.missing(commands[i].label, "the sqlite3 shell failed or answered other rows");
            return false;
        }
        auto fresh = query.copies(db, dir, ShellQuery::Connection::Fresh);
        auto warm = query.copies(db, dir, ShellQuery::Connection::Warm);
        if (!fresh || !warm) {
            report.missing(commands[i].label, "the sqlite3 shell failed");
            return false;
        }
        measured[i].rows = *rows;
        measured[i].fresh_copies = *fresh;
        measured[i].warm_copies = *warm;
    }

    std::vector<Figures> view_runs;
    const Json weeks = range(84);
    for (int round = 1; round <= kRounds; ++round) {
        std::fprintf(stderr, "history budgets: round %d of %d\n", round, kRounds);
        for (size_t i = 0; i < commands.size(); ++i) {
            const Command& c = commands[i];
            Measured& m = measured[i];
            m.runs.push_back(per_call([&] { h.invoke(c.cmd, c.args); }));
            auto fresh =
                c.query.per_statement(db, dir, ShellQuery::Connection::Fresh, m.fresh_copies);
            auto warm = c.query.per_statement(db, dir, ShellQuery::Connection::Warm, m.warm_copies);
            if (!fresh || !warm) {
                report.missing(c.label, "the sqlite3 shell failed");
                return false;
            }
            m.fresh_runs.push_back(*fresh);
            m.warm_runs.push_back(*warm);
        }
        view_runs.push_back(per_call([&] {
            h.invoke("focus_heatmap", weeks);
            h.invoke("focus_hourly_summary", weeks);
            h.invoke("focus_streak", today());
            h.invoke("focus_statistics", today());
        }));
    }

    std::string load = "unknown";
    std::ifstream("/proc/loadavg") >> load;
    std::printf("\nHistory budgets: %d sessions over %d days, best of %d rounds, load average %s\n",
                kSessions, kDays, kRounds, load.c_str());
    std::printf("  %-40s %8s %8s   %s\n", "", "cpu ms", "wall ms", "budget (on cpu time)");
    for (size_t i = 0; i < commands.size(); ++i) {
        const Measured& m = measured[i];
        const Figures command = best(m.runs), fresh = best(m.fresh_runs), warm = best(m.warm_runs);
        auto times = [&](const Figures& shell) {
            return fmt::format("x{:.2f} (wall x{:.2f})",
                               command.cpu_ms / std::max(shell.cpu_ms, 1e-6),
                               command.wall_ms / std::max(shell.wall_ms, 1e-6));
        };
        report.verdict(commands[i].label, command, times(fresh) + " <= 1.5",
                       command.cpu_ms <= 1.5 * fresh.cpu_ms);
        report.figures(fmt::format("  sqlite3, fresh connection, {} rows", m.rows), fresh);
        report.figures("  sqlite3, warm connection", warm, times(warm));
    }
    const Figures view = best(view_runs);
    report.verdict("four activity commands", view, "<= 20 ms", view.cpu_ms <= 20.0);
    const Figures years = best(measured.back().runs);
    report.verdict("focus_heatmap, 3,650 days", years, "<= 50 ms", years.cpu_ms <= 50.0);
    std::printf("%s\n", report.all_met() ? "All history budgets met."
                                         : "A history budget was missed or not measured.");
    return report.all_met();
}

}  // namespace

int main(int argc, char** argv) {
    // A filtered run is for looking at some benchmarks: the budgets are checked on full runs.
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        filtered = filtered || std::string_view(argv[i]).starts_with("--benchmark_filter");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    const bool met = filtered || check_budgets();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
