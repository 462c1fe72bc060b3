#pragma once
// Date and time texts of the focus history: local date keys ("%Y-%m-%d") and RFC 3339
// instants with a numeric UTC offset. Failures carry the parser's description.
#include <chrono>
#include <string>
#include <string_view>

#include <date/date.h>

#include "common/result.h"

namespace tandlet::history {

using Nanoseconds = std::chrono::nanoseconds;
using SysNanos = date::sys_time<Nanoseconds>;

// Reads a date key with the pattern "%Y-%m-%d"; the whole text must be the date.
Result<date::sys_days> parse_date_key(std::string_view text);
std::string format_date_key(date::sys_days day);

// An RFC 3339 instant as written: the local date and time in the offset it carries.
struct Rfc3339Time {
    date::local_days local_day;
    Nanoseconds local_time_of_day{0};  // since local midnight, fraction included
    std::chrono::minutes offset{0};    // local = UTC + offset
    // The hour as written (0 to 23). Not derived from the time of day: a leap second such as
    // 23:59:60 lies a whole day past midnight, yet belongs to the hour it is written in.
    int hour = 0;

    int local_hour() const { return hour; }
    SysNanos utc() const {
        return SysNanos{(local_day + local_time_of_day - offset).time_since_epoch()};
    }
};

Result<Rfc3339Time> parse_rfc3339(std::string_view text);

// "2025-03-07T09:30:12.480512+01:00": the local time in the given offset, the offset as
// +hh:mm (never Z), a fraction of 3, 6 or 9 digits only when the instant has one.
std::string format_rfc3339(SysNanos utc, std::chrono::seconds offset);

// The process's local UTC offset (TZ honoured) in force at an instant.
std::chrono::seconds local_utc_offset(date::sys_seconds instant);

}  // namespace tandlet::history
