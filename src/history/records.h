#pragma once
// The focus history's records as handed to callers, with their JSON shapes (keys in
// declaration order). Counts and second totals are unsigned 32-bit, wrapping.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/json.h"

namespace tandlet::history {

struct FocusSession {
    int64_t id = 0;
    std::string started_at;
    std::string ended_at;
    std::string focus_date;
    uint32_t duration_seconds = 0;
    bool completed = false;
};

// What a writer hands to insert_completed_session.
struct NewFocusSession {
    std::string started_at;
    std::string ended_at;
    uint32_t duration_seconds = 0;
};

struct DailySummary {
    std::string date;
    uint32_t focus_seconds = 0;
    uint32_t session_count = 0;
};

struct HourlyActivityBucket {
    uint32_t hour = 0;
    uint32_t focus_seconds = 0;
    uint32_t session_count = 0;
};
using HourlySummary = std::array<HourlyActivityBucket, 24>;

struct StreakSummary {
    uint32_t current_streak_days = 0;
    uint32_t longest_streak_days = 0;
};

struct FocusStatistics {
    uint32_t total_focus_seconds = 0;
    uint32_t today_focus_seconds = 0;
    uint32_t today_sessions = 0;
    uint32_t total_sessions = 0;
    uint32_t current_streak_days = 0;
    uint32_t longest_streak_days = 0;
};

struct HeatmapDay {
    std::string date;
    uint32_t focus_seconds = 0;
    uint32_t session_count = 0;
};

Json to_json(const FocusSession& s);
Json to_json(const DailySummary& s);
Json to_json(const HourlySummary& buckets);
Json to_json(const StreakSummary& s);
Json to_json(const FocusStatistics& s);
Json to_json(const std::vector<HeatmapDay>& days);

}  // namespace tandlet::history
