// The focus history at scale: 100,000 sessions over ten years, queried the way the activity
// view does (heatmap and hourly summary over twelve weeks, streak, statistics), and a
// ten-year heatmap. Every iteration goes through the command layer, so opening the store
// (connection, busy timeout, schema batch) is part of each measurement.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "app/dispatcher.h"
#include "data/dates.h"
#include "data/repository.h"
#include "data/store.h"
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
        auto db = data::open_store(app);
        if (!db || !db->execute_batch("BEGIN").ok()) std::abort();
        // Sessions are stored in the order they happen, as the timer worker writes them.
        std::mt19937 rng(20250307);
        std::uniform_int_distribution<int> day(0, kDays - 1);
        std::uniform_int_distribution<int> minute_of_day(6 * 60, 23 * 60 + 59);
        std::uniform_int_distribution<int> summer(0, 1);
        std::vector<std::pair<data::SysNanos, std::chrono::hours>> starts;
        for (int i = 0; i < kSessions; ++i) {
            const auto offset = std::chrono::hours(summer(rng) ? 2 : 1);
            starts.emplace_back((kFirstDay + date::days{day(rng)}).time_since_epoch() +
                                    std::chrono::minutes(minute_of_day(rng)) - offset,
                                offset);
        }
        std::sort(starts.begin(), starts.end());
        for (const auto& [start, offset] : starts) {
            const data::SysNanos end = start + std::chrono::seconds(1500);
            auto row = data::insert_completed_session(
                *db,
                {data::format_rfc3339(start, offset), data::format_rfc3339(end, offset), 1500});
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
    return Json{{"startDate", data::format_date_key(kToday - date::days{days - 1})},
                {"endDate", data::format_date_key(kToday)}};
}

Json today() {
    return Json{{"today", data::format_date_key(kToday)}};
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
    for (auto _ : state) benchmark::DoNotOptimize(data::open_store(h.app).ok());
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
