// DateTime: a calendar date and time, in local time or in UTC, held as broken-down fields in the order of
// the C runtime's time record. Conversions through a count of seconds cover 1970-01-01 00:00:00 UTC to
// 3000-12-31 23:59:59 UTC; the fields themselves hold the years 1900 to 9999. A plain value on any thread.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Talvor
{

class DateTime
{
public:
    // The empty value: every field 0.
    DateTime() = default;
    // The moment `time` (seconds since 1970-01-01 00:00:00 UTC) in UTC when isUtc is 1, else in local time;
    // isUtc is stored unchanged. A moment outside the supported range gives the empty value.
    DateTime(std::int64_t time, int isUtc);
    // Calendar fields given naturally (month 1 to 12). Throws std::invalid_argument "date values are out of
    // range" unless the year is 1900 to 9999, month 1 to 12, day 1 to 31, hour 0 to 23, minute 0 to 59 and
    // second 0 to 61. A local value is normalised (30 February becomes 1 March, weekday and day of year are
    // filled in) and keeps the requested wall-clock time also under daylight-saving time; a UTC value keeps
    // the fields exactly as given.
    DateTime(int year, int month, int day, int hour, int minute, int second, int isUtc);
    // The empty value, then Parse(text, format); a text that does not parse leaves the value empty.
    DateTime(std::string_view text, std::string_view format);

    // The current moment in local time (isUtc 0) or in UTC (isUtc 1).
    static DateTime Now();
    static DateTime NowUtc();
    // Today's date at 00:00:00, local or UTC.
    static DateTime Today();
    static DateTime TodayUtc();

    // Reads text with a format of %Y (four digits), %m and %d (one or two), %H, %M and %S (two) and %%; every
    // other character of the format is regular-expression syntax matched against the whole text. The empty
    // format stands for "%Y-%m-%d(?: %H:%M:%S)?". On success the value becomes that local time and true is
    // returned; otherwise false and nothing changes. A format that is no valid regular expression throws
    // std::regex_error.
    bool Parse(std::string_view text, std::string_view format);

    // True when year, month, day, hour, minute and second are all 0.
    bool IsEmpty() const;
    // The local offset from UTC in minutes, east positive, taking daylight-saving time as 60 minutes; 0 for UTC.
    int GetUtcOffsetMinutes() const;
    // Seconds since 1970-01-01 00:00:00 UTC; -1 when the value lies outside the supported range.
    std::int64_t ToTimeT() const;
    // The same moment in UTC or local time. The empty value, and a value outside the supported range, give
    // the empty value.
    DateTime ToUtc() const;
    DateTime ToLocal() const;

    // The value shifted by an exact elapsed time, in its own time base (UTC or local). Throws
    // std::invalid_argument "days", "hours" or "minutes" when the result lies outside the supported range
    // (the empty value names no moment and throws too).
    DateTime AddDays(int days) const;
    DateTime AddHours(int hours) const;
    DateTime AddMinutes(int minutes) const;

    // The value formatted with the C runtime's time format codes (%Y, %m, %d, %H, %M, %S, %a, %B, ...). The
    // empty value, a format with a code the runtime does not define, fields outside their ranges and results
    // longer than 127 characters give the empty text.
    std::wstring Format(std::wstring_view format) const;

    // Seconds from b to a, counted on the UTC calendar, so exact for UTC values of any year; a local value
    // outside the supported range counts as the empty value.
    friend std::int64_t operator-(const DateTime& a, const DateTime& b);
    // Compare year, month, day, hour, minute and second in that order; weekday, day of year, the
    // daylight-saving flag and isUtc are ignored.
    friend bool operator<(const DateTime& a, const DateTime& b);
    friend bool operator==(const DateTime& a, const DateTime& b);
    friend bool operator<=(const DateTime& a, const DateTime& b);

    std::int32_t second = 0;         // 0 to 61 (room for leap seconds)
    std::int32_t minute = 0;         // 0 to 59
    std::int32_t hour = 0;           // 0 to 23
    std::int32_t day = 0;            // day of the month, 1 to 31
    std::int32_t month = 0;          // counted from 0: January is 0
    std::int32_t year = 0;           // counted from 1900
    std::int32_t weekDay = 0;        // counted from Sunday, 0 to 6
    std::int32_t yearDay = 0;        // counted from 0, 0 to 365
    std::int32_t daylightSaving = 0; // positive while daylight-saving time is in effect
    std::int32_t isUtc = 0;          // 1 for UTC; any other value means local time
};

// Writes the value as "%Y-%m-%d %H:%M:%S" in UTF-8; the empty value writes nothing.
std::ostream& operator<<(std::ostream& stream, const DateTime& value);

// True when minimum <= value <= maximum.
bool IsInRange(int value, int minimum, int maximum);

} // namespace Talvor
