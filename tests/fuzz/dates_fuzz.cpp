// RFC 3339 instants and date keys as pages and stored rows hand them in: every accepted text
// gives the values the history code relies on (an hour for the hourly buckets, a date key that
// reads back), and every refusal carries a description.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "history/dates.h"

using namespace tandlet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);

    if (auto t = history::parse_rfc3339(text)) {
        const int hour = t->local_hour();
        fuzz::check(hour >= 0 && hour < 24, "an hour that indexes the hourly buckets", text);
        fuzz::check(date::year_month_day{t->local_day}.ok(), "a real calendar day", text);
        fuzz::check(t->offset < std::chrono::hours(24) && t->offset > -std::chrono::hours(24),
                    "an offset under a day", text);
        const std::string key =
            history::format_date_key(date::sys_days{t->local_day.time_since_epoch()});
        auto day = history::parse_date_key(key);
        fuzz::check(day.ok() && day->time_since_epoch() == t->local_day.time_since_epoch(),
                    "the focus date reads back", key);
    } else {
        fuzz::check(!t.error().empty(), "a described refusal", text);
    }

    if (auto day = history::parse_date_key(text)) {
        const std::string key = history::format_date_key(*day);
        auto again = history::parse_date_key(key);
        fuzz::check(again.ok() && *again == *day, "a date key reads back", key);
        fuzz::check(date::year_month_day{*day}.ok(), "a real calendar day", text);
    } else {
        fuzz::check(!day.error().empty(), "a described refusal", text);
    }
    return 0;
}
