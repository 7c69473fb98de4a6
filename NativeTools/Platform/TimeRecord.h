// The C runtime's time record against the layer's own fields, for both platforms' calendar time. Not for use
// outside the platform layer.
#pragma once

#include "NativeTools/Platform/CalendarTime.h"

#include <time.h>

namespace Talvor::Platform
{

inline bool IsInSupportedRange(std::int64_t time)
{
    return time >= MinimumTime && time <= MaximumTime;
}

inline struct tm ToTm(const TimeFields& fields)
{
    struct tm record
    {
    };
    record.tm_sec = fields.second;
    record.tm_min = fields.minute;
    record.tm_hour = fields.hour;
    record.tm_mday = fields.day;
    record.tm_mon = fields.month;
    record.tm_year = fields.year;
    record.tm_wday = fields.weekDay;
    record.tm_yday = fields.yearDay;
    record.tm_isdst = fields.daylightSaving;
    return record;
}

inline TimeFields FromTm(const struct tm& record)
{
    return {record.tm_sec,  record.tm_min,  record.tm_hour, record.tm_mday, record.tm_mon,
            record.tm_year, record.tm_wday, record.tm_yday, record.tm_isdst};
}

} // namespace Talvor::Platform
