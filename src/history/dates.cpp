/*
 * Converts between text and the calendar values of the history: day keys, RFC 3339 times and the
 * local UTC offset. The hand-written parsing moves one position through the text by way of small
 * helpers, and a fault ends it with InvalidArgument and one of four fixed descriptions. Day keys
 * of the usual ten characters take a direct route, with a stream parser behind it for other
 * shapes.
 */
#include "history/dates.h"

#include <ctime>
#include <sstream>

#include <fmt/format.h>

namespace tandlet::history {

namespace {

using namespace std::chrono;

constexpr const char* kTooShort = "premature end of input";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kTrailing = "trailing input";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly `width` digits at `pos`; the description of the fault otherwise.
Result<int> fixed_digits(std::string_view text, size_t& pos, size_t width) {
    int value = 0;
    // `pos` moves past each good digit and on failure stays at the place that did not fit.
    for (size_t i = 0; i < width; ++i, ++pos) {
        if (pos >= text.size()) return fail(ErrorKind::InvalidArgument, kTooShort);
        if (!is_digit(text[pos])) return fail(ErrorKind::InvalidArgument, kInvalid);
        value = value * 10 + (text[pos] - '0');
    }
    return value;
}

Status expect_char(std::string_view text, size_t& pos, std::string_view allowed) {
    if (pos >= text.size()) return fail(ErrorKind::InvalidArgument, kTooShort);
    if (allowed.find(text[pos]) == std::string_view::npos)
        return fail(ErrorKind::InvalidArgument, kInvalid);
    ++pos;
    return {};
}

// Why a text that date::parse refused is not a date: the same shape with impossible values
// is out of range; otherwise it is too short or holds something else.
std::string describe_date_fault(std::string_view text) {
    // Walks three numbers and two dashes without judging the values. "2024-" ends before its month
    // and is too short, "2024/01" has a wrong separator and is invalid, and "2024-13-01" gets
    // through all three fields, which leaves the range as the fault.
    size_t pos = 0;
    for (int field = 0; field < 3; ++field) {
        if (field > 0) {
            if (pos >= text.size()) return kTooShort;
            if (text[pos++] != '-') return kInvalid;
        }
        // A sign is accepted before the year alone; in "2024--1" the second dash makes the month
        // invalid.
        if (field == 0 && pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        size_t digits = 0;
        while (pos < text.size() && is_digit(text[pos])) ++pos, ++digits;
        if (digits == 0) return pos >= text.size() ? kTooShort : kInvalid;
    }
    return kOutOfRange;
}

}  // namespace

Result<date::sys_days> parse_date_key(std::string_view text) {
    // The stored and generated keys all have this exact shape; read them without a stream.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        size_t pos = 0;
        auto y = fixed_digits(text, pos, 4);
        ++pos;
        auto m = fixed_digits(text, pos, 2);
        ++pos;
        auto d = fixed_digits(text, pos, 2);
        // After a failed field `pos` is out of step and the later fields mean nothing, so the
        // values count just when all three succeeded. Otherwise the stream below decides and the
        // fault is described from there.
        if (y && m && d) {
            date::year_month_day ymd{date::year{*y}, date::month(unsigned(*m)),
                                     date::day(unsigned(*d))};
            // 2023-02-29 has the right shape but is no calendar day.
            if (!ymd.ok()) return fail(ErrorKind::InvalidArgument, kOutOfRange);
            return date::sys_days{ymd};
        }
    }
    std::istringstream in{std::string(text)};
    date::year_month_day ymd{};
    in >> date::parse("%Y-%m-%d", ymd);
    if (in.fail()) return fail(ErrorKind::InvalidArgument, describe_date_fault(text));
    // The stream stops after the day, so text left over has to be looked for separately.
    if (in.peek() != std::char_traits<char>::eof())
        return fail(ErrorKind::InvalidArgument, kTrailing);
    return date::sys_days{ymd};
}

std::string format_date_key(date::sys_days day) {
    date::year_month_day ymd{day};
    return fmt::format("{:04}-{:02}-{:02}", int(ymd.year()), unsigned(ymd.month()),
                       unsigned(ymd.day()));
}

Result<Rfc3339Time> parse_rfc3339(std::string_view text) {
    size_t pos = 0;
    auto year = TRY(fixed_digits(text, pos, 4));
    TRY(expect_char(text, pos, "-"));
    auto month = TRY(fixed_digits(text, pos, 2));
    TRY(expect_char(text, pos, "-"));
    auto day = TRY(fixed_digits(text, pos, 2));
    TRY(expect_char(text, pos, "Tt "));
    auto hour = TRY(fixed_digits(text, pos, 2));
    TRY(expect_char(text, pos, ":"));
    auto minute = TRY(fixed_digits(text, pos, 2));
    TRY(expect_char(text, pos, ":"));
    auto second = TRY(fixed_digits(text, pos, 2));

    int64_t fraction_ns = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        size_t digits = 0;
        // The first digit is worth 100,000,000 ns, and each next one a tenth of that: ".25" adds
        // 200,000,000 and 50,000,000.
        int64_t scale = 100000000;
        while (pos < text.size() && is_digit(text[pos])) {
            // Digits beyond nanoseconds are read and dropped.
            if (digits < 9) fraction_ns += (text[pos] - '0') * scale, scale /= 10;
            ++pos, ++digits;
        }
        if (digits == 0)
            return fail(ErrorKind::InvalidArgument, pos >= text.size() ? kTooShort : kInvalid);
    }

    int offset_minutes = 0;
    if (pos >= text.size()) return fail(ErrorKind::InvalidArgument, kTooShort);
    if (text[pos] == 'Z' || text[pos] == 'z') {
        ++pos;
    } else {
        // Any character but a minus gives +1 here; the next line then rejects what is not a sign.
        const int sign = text[pos] == '-' ? -1 : 1;
        TRY(expect_char(text, pos, "+-"));
        auto oh = TRY(fixed_digits(text, pos, 2));
        TRY(expect_char(text, pos, ":"));
        auto om = TRY(fixed_digits(text, pos, 2));
        if (oh > 23 || om > 59) return fail(ErrorKind::InvalidArgument, kOutOfRange);
        offset_minutes = sign * (oh * 60 + om);
    }
    if (pos != text.size()) return fail(ErrorKind::InvalidArgument, kTrailing);

    date::year_month_day ymd{date::year{year}, date::month(unsigned(month)),
                             date::day(unsigned(day))};
    // A second of 60 is a leap second; it stays within its minute and day.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 60)
        return fail(ErrorKind::InvalidArgument, kOutOfRange);
    // The time is kept as written, with the offset beside it and not applied. At 23:59:60 the time
    // of day comes to a full 24 hours, while the day and `hour` stay as written.
    Rfc3339Time t;
    t.local_day = date::local_days{ymd};
    t.local_time_of_day =
        hours(hour) + minutes(minute) + seconds(second) + Nanoseconds(fraction_ns);
    t.offset = minutes(offset_minutes);
    t.hour = hour;
    return t;
}

std::string format_rfc3339(SysNanos utc, std::chrono::seconds offset) {
    // The text can only show whole minutes of offset; the local time uses the same minutes so
    // that the text still names the instant.
    const minutes whole_offset = duration_cast<minutes>(offset);
    const auto local = utc + whole_offset;
    // Flooring, unlike truncation, gives instants before 1970 the right day and a time of day that
    // is not negative.
    const auto day = floor<days>(local);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<Nanoseconds> tod{local - day};
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", int(ymd.year()),
                                   unsigned(ymd.month()), unsigned(ymd.day()), tod.hours().count(),
                                   tod.minutes().count(), tod.seconds().count());
    const int64_t ns = tod.subseconds().count();
    if (ns != 0) {
        // Picks the shortest of three widths that loses nothing: 250,000,000 ns gives .250,
        // 250,000 gives .000250 and 1,500 gives .000001500.
        if (ns % 1000000 == 0)
            text += fmt::format(".{:03}", ns / 1000000);
        else if (ns % 1000 == 0)
            text += fmt::format(".{:06}", ns / 1000);
        else
            text += fmt::format(".{:09}", ns);
    }
    const int64_t offset_minutes = whole_offset.count();
    // Dividing -90 by 60 would leave a minus sign on both the hours and the minutes; its magnitude
    // gives 1 and 30, written as -01:30.
    const int64_t magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
    text += fmt::format("{}{:02}:{:02}", offset_minutes < 0 ? '-' : '+', magnitude / 60,
                        magnitude % 60);
    return text;
}

std::chrono::seconds local_utc_offset(date::sys_seconds instant) {
    const std::time_t t = std::time_t(instant.time_since_epoch().count());
    std::tm local{};
    // The offset is the one in force at this instant, daylight saving time included; an instant
    // that cannot be converted gets zero.
    if (!localtime_r(&t, &local)) return seconds(0);
    return seconds(local.tm_gmtoff);
}

}  // namespace tandlet::history
