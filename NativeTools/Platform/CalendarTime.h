// The C runtime's calendar time behind the project's own names. Conversions through seconds cover the range
// of 1970-01-01 00:00:00 UTC to 3000-12-31 23:59:59 UTC, as the library promises on every platform; outside
// it they fail. Local time follows the time-zone setting of the process ("TZ" where the platform reads it),
// read again at each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Talvor::Platform
{

// Broken-down time, in the field order and counting of the C runtime's time record.
struct TimeFields
{
    std::int32_t second = 0;
    std::int32_t minute = 0;
    std::int32_t hour = 0;
    std::int32_t day = 0;   // 1 to 31
    std::int32_t month = 0; // 0 to 11
    std::int32_t year = 0;  // since 1900
    std::int32_t weekDay = 0;
    std::int32_t yearDay = 0;
    std::int32_t daylightSaving = 0; // positive when in effect, 0 when not, negative when unknown
};

inline constexpr std::int64_t MinimumTime = 0;
inline constexpr std::int64_t MaximumTime = 32535215999; // 3000-12-31 23:59:59 UTC

// Seconds since 1970-01-01 00:00:00 UTC.
std::int64_t CurrentSecondsSinceEpoch();

// The fields of a moment in local time or UTC; false outside the supported range.
bool LocalTimeFromSeconds(std::int64_t time, TimeFields& fields);
bool UtcTimeFromSeconds(std::int64_t time, TimeFields& fields);

// The moment named by local fields, with their daylight-saving flag as the hint; the fields are normalised
// in place (weekday, day of year and flag filled in, overflowing fields carried). -1 outside the supported
// range, leaving the fields unspecified.
std::int64_t SecondsFromLocalTime(TimeFields& fields);

// Seconds that the standard time of the local zone lies west of UTC.
std::int32_t GetStandardTimeZoneSecondsWest();

// Formats fields with the C runtime's format codes into at most maximumLength UTF-16 units. Empty when the
// result would be longer. The caller validates codes and field ranges first. isUtc names the zone that the
// zone codes (%z, %Z) show.
std::wstring FormatTimeFields(std::wstring_view format, const TimeFields& fields, bool isUtc,
                              std::size_t maximumLength);

} // namespace Talvor::Platform
