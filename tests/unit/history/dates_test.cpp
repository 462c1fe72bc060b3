/*
 * Checks the history date helpers against tables of literal texts: the date-key parser and
 * formatter, the RFC 3339 parser and formatter, and the lookup of the local UTC offset. Failure
 * rows pin the exact error wording. The formatting test feeds its output back into the parser,
 * which holds the two to the same instant down to the nanosecond. The last test changes the
 * process-wide TZ variable and puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "history/dates.h"

using namespace tandlet::history;
using namespace std::chrono;

namespace {

TEST(DataDates, DateKeysParseStrictlyAndDescribeTheirFaults) {
    // Just one of date and error is set in a row, and that decides the branch below. Leading zeros
    // are optional, so 2025-3-1 formats back as 2025-03-01, while a well-formed text still fails
    // when the calendar lacks the day, as with 29 February 2023.
    struct Case {
        const char* text;
        const char* date;   // formatted back, when it parses
        const char* error;  // the description, when it does not
    };
    for (auto c :
         {Case{"2025-03-07", "2025-03-07", nullptr}, Case{"2024-02-29", "2024-02-29", nullptr},
          Case{"2025-3-1", "2025-03-01", nullptr},
          Case{"2025-02-30", nullptr, "input is out of range"},
          Case{"2023-02-29", nullptr, "input is out of range"},
          Case{"2025-13-01", nullptr, "input is out of range"},
          Case{"2025-03", nullptr, "premature end of input"},
          Case{"", nullptr, "premature end of input"},
          Case{"today", nullptr, "input contains invalid characters"},
          Case{"2025/03/07", nullptr, "input contains invalid characters"},
          Case{"2025-03-07T00:00", nullptr, "trailing input"}}) {
        auto day = parse_date_key(c.text);
        if (c.date) {
            ASSERT_TRUE(day.ok()) << c.text << ": " << day.error();
            EXPECT_EQ(format_date_key(*day), c.date);
        } else {
            ASSERT_FALSE(day.ok()) << c.text;
            EXPECT_EQ(day.error(), c.error) << c.text;
        }
    }
}

TEST(DataDates, Rfc3339KeepsTheWrittenLocalDateHourAndOffset) {
    struct Case {
        const char* text;
        const char* local_date;
        int hour;
        int offset_minutes;
        int64_t utc_seconds;  // since the epoch
    };
    for (auto c : {Case{"2025-03-07T23:50:00+01:00", "2025-03-07", 23, 60, 1741387800},
                   Case{"2025-03-07T23:50:00Z", "2025-03-07", 23, 0, 1741391400},
                   Case{"2025-03-08T00:10:00+01:00", "2025-03-08", 0, 60, 1741389000},
                   Case{"2025-03-07T22:50:00.480512-05:30", "2025-03-07", 22, -330, 1741407600},
                   Case{"2025-03-07t23:50:00z", "2025-03-07", 23, 0, 1741391400},
                   // A leap second stays in its hour and day (it once counted as hour 24).
                   Case{"2016-12-31T23:59:60Z", "2016-12-31", 23, 0, 1483228800},
                   Case{"2016-12-31T18:59:60.5-05:00", "2016-12-31", 18, -300, 1483228800}}) {
        auto t = parse_rfc3339(c.text);
        ASSERT_TRUE(t.ok()) << c.text << ": " << t.error();
        // The local day has no zone, so its day count is wrapped as sys_days only to suit the
        // formatter. Going through UTC instead would turn 00:10+01:00 on the 8th into 23:10 on the
        // 7th.
        EXPECT_EQ(format_date_key(date::sys_days{t->local_day.time_since_epoch()}), c.local_date)
            << c.text;
        EXPECT_EQ(t->local_hour(), c.hour) << c.text;
        EXPECT_EQ(t->offset.count(), c.offset_minutes) << c.text;
        // floor drops the fraction before the comparison. The leap second 23:59:60Z has the same
        // count as midnight of 2017-01-01, though its local hour stays 23.
        EXPECT_EQ(floor<seconds>(t->utc()).time_since_epoch().count(), c.utc_seconds) << c.text;
    }
}

TEST(DataDates, Rfc3339RejectsWhatIsNotATimeWithOffset) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (auto c : {Case{"yesterday", "input contains invalid characters"},
                   Case{"2025-03-07", "premature end of input"},
                   Case{"2025-03-07T09:30:00", "premature end of input"},
                   Case{"2025-03-07T09:30:00.+01:00", "input contains invalid characters"},
                   Case{"2025-02-30T09:30:00+01:00", "input is out of range"},
                   Case{"2025-03-07T24:00:00+01:00", "input is out of range"},
                   Case{"2025-03-07T09:30:00+24:00", "input is out of range"},
                   Case{"2025-03-07T09:30:00+01:00 ", "trailing input"}}) {
        auto t = parse_rfc3339(c.text);
        ASSERT_FALSE(t.ok()) << c.text;
        EXPECT_EQ(t.error(), c.error) << c.text;
    }
}

TEST(DataDates, Rfc3339TextShowsTheOffsetAndOnlyTheFractionNeeded) {
    const SysNanos base{seconds(1741336212)};  // 2025-03-07T08:30:12Z
    struct Case {
        Nanoseconds fraction;
        int offset_seconds;
        const char* text;
    };
    for (auto c : {Case{Nanoseconds(0), 3600, "2025-03-07T09:30:12+01:00"},
                   Case{milliseconds(480), 3600, "2025-03-07T09:30:12.480+01:00"},
                   Case{microseconds(480512), 3600, "2025-03-07T09:30:12.480512+01:00"},
                   Case{Nanoseconds(480512001), 3600, "2025-03-07T09:30:12.480512001+01:00"},
                   Case{Nanoseconds(0), 0, "2025-03-07T08:30:12+00:00"},
                   Case{Nanoseconds(0), -(9 * 3600 + 30 * 60), "2025-03-06T23:00:12-09:30"}}) {
        // The base is a UTC instant and the offset only shifts what is shown: minus nine and a
        // half hours takes 08:30:12 back to 23:00:12 on the day before. The fraction grows in
        // groups of three digits, so 480 ms prints as .480.
        const std::string text = format_rfc3339(base + c.fraction, seconds(c.offset_seconds));
        EXPECT_EQ(text, c.text);
        auto back = parse_rfc3339(text);
        ASSERT_TRUE(back.ok()) << text;
        EXPECT_EQ(back->utc(), base + c.fraction) << text;
    }
}

TEST(DataDates, LocalOffsetFollowsTheProcessTimeZoneAcrossDaylightSaving) {
    const char* saved = std::getenv("TZ");
    // The value is copied before setenv runs, because that call may invalidate the pointer getenv
    // returned. Afterwards saved serves only as a null test that tells a variable to restore from
    // one to remove.
    const std::string previous = saved ? saved : "";
    // Central European rules, spelled out so that no zone database is needed.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes the C library reread TZ, so it follows each change of the variable, including
    // the restoring one; otherwise later tests could run under these rules.
    tzset();
    // 2025-03-30 01:00Z: clocks go from 02:00 to 03:00 local time.
    const date::sys_seconds change{seconds(1743296400)};
    EXPECT_EQ(local_utc_offset(change - seconds(1)), hours(1));
    EXPECT_EQ(local_utc_offset(change), hours(2));
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
