/*
 * Converts the history's records to JSON objects with camelCase keys, one overload per record
 * type. Values are copied as they stand, without checks or recalculation, so the functions share
 * no state and can be called in any order.
 */
#include "history/records.h"

namespace tandlet::history {

// Here completed is a JSON boolean, unlike the 0 or 1 of the history export.
Json to_json(const FocusSession& s) {
    return Json{{"id", s.id},
                {"startedAt", s.started_at},
                {"endedAt", s.ended_at},
                {"focusDate", s.focus_date},
                {"durationSeconds", s.duration_seconds},
                {"completed", s.completed}};
}

Json to_json(const DailySummary& s) {
    return Json{
        {"date", s.date}, {"focusSeconds", s.focus_seconds}, {"sessionCount", s.session_count}};
}

// The list has 24 entries even when no session exists. The hour comes from the bucket, not its
// position, so whoever fills the array must number the buckets.
Json to_json(const HourlySummary& buckets) {
    Json list = Json::array();
    for (const auto& b : buckets)
        list.push_back(Json{{"hour", b.hour},
                            {"focusSeconds", b.focus_seconds},
                            {"sessionCount", b.session_count}});
    return list;
}

Json to_json(const StreakSummary& s) {
    return Json{{"currentStreakDays", s.current_streak_days},
                {"longestStreakDays", s.longest_streak_days}};
}

Json to_json(const FocusStatistics& s) {
    return Json{
        {"totalFocusSeconds", s.total_focus_seconds}, {"todayFocusSeconds", s.today_focus_seconds},
        {"todaySessions", s.today_sessions},          {"totalSessions", s.total_sessions},
        {"currentStreakDays", s.current_streak_days}, {"longestStreakDays", s.longest_streak_days}};
}

Json to_json(const std::vector<HeatmapDay>& days) {
    // Thousands of entries for a long range: each is built member by member in place, since an
    // initializer list first makes every member a two-element array and then copies it.
    Json list = Json::array();
    // A reference to the array inside list, so entries added through it land in the returned
    // value.
    auto& entries = list.get_ref<Json::array_t&>();
    entries.reserve(days.size());
    for (const auto& d : days) {
        auto& entry = entries.emplace_back(Json::object()).get_ref<Json::object_t&>();
        // Matches the three members below; raise it when adding one, or the entry reallocates
        // while being filled.
        entry.reserve(3);
        entry.emplace("date", d.date);
        entry.emplace("focusSeconds", d.focus_seconds);
        entry.emplace("sessionCount", d.session_count);
    }
    return list;
}

}  // namespace tandlet::history
