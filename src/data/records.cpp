/*
 * Turns focus records into JSON, one overload per type: single records become objects, lists
 * become arrays in the order of their input. The keys are literals in camelCase, separate from the
 * field names, so renaming a field leaves the JSON as it was, while changing a key changes it for
 * its readers.
 */
#include "data/records.h"

namespace tandlet::data {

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

Json to_json(const HourlySummary& buckets) {
    // Made an array from the start, so that no buckets gives [] and not the null of a default
    // value.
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
    Json list = Json::array();
    // Reserves in the array behind the value; get_ref needs the value to be an array already.
    list.get_ref<Json::array_t&>().reserve(days.size());
    for (const auto& d : days)
        list.push_back(Json{{"date", d.date},
                            {"focusSeconds", d.focus_seconds},
                            {"sessionCount", d.session_count}});
    return list;
}

}  // namespace tandlet::data
