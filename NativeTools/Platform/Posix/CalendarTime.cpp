// POSIX calendar time: the reentrant C library functions, limited to the range that the library promises on
// every platform. tzset is called before each local conversion so that a changed "TZ" takes effect, as
// mktime does on its own.
#include "NativeTools/Platform/CalendarTime.h"
#include "NativeTools/Platform/TimeRecord.h"

#include "NativeTools/TextConversions.h"

#include <time.h>

#include <vector>

namespace Talvor::Platform
{
namespace
{

bool FieldsFromSeconds(std::int64_t time, TimeFields& fields, struct tm* (*convert)(const time_t*, struct tm*))
{
    if (!IsInSupportedRange(time))
        return false;
    const time_t moment = static_cast<time_t>(time);
    struct tm record
    {
    };
    if (convert(&moment, &record) == nullptr)
        return false;
    fields = FromTm(record);
    return true;
}

} // namespace

std::int64_t CurrentSecondsSinceEpoch()
{
    return static_cast<std::int64_t>(::time(nullptr));
}

bool LocalTimeFromSeconds(std::int64_t time, TimeFields& fields)
{
    ::tzset();
    return FieldsFromSeconds(time, fields, ::localtime_r);
}

bool UtcTimeFromSeconds(std::int64_t time, TimeFields& fields)
{
    return FieldsFromSeconds(time, fields, ::gmtime_r);
}

std::int64_t SecondsFromLocalTime(TimeFields& fields)
{
    struct tm record = ToTm(fields);
    const time_t moment = ::mktime(&record);
    // mktime's failure value -1 lies outside the range as well.
    if (!IsInSupportedRange(moment))
        return -1;
    fields = FromTm(record);
    return static_cast<std::int64_t>(moment);
}

std::int32_t GetStandardTimeZoneSecondsWest()
{
    ::tzset();
    return static_cast<std::int32_t>(::timezone);
}

std::wstring FormatTimeFields(std::wstring_view format, const TimeFields& fields, bool isUtc, std::size_t maximumLength)
{
    struct tm record = ToTm(fields);
    if (isUtc)
    {
        record.tm_gmtoff = 0;
        record.tm_zone = "UTC";
    }
    else
    {
        // The zone codes read the offset and name from the record; take them from a normalised copy.
        struct tm normalised = record;
        ::mktime(&normalised);
        record.tm_gmtoff = normalised.tm_gmtoff;
        record.tm_zone = normalised.tm_zone;
    }
    const std::string narrowFormat = WideToAnsi(format);
    // A UTF-16 unit takes at most three UTF-8 bytes, so this buffer holds every result that can fit.
    std::vector<char> buffer(maximumLength * 3 + 1);
    const std::size_t length = ::strftime(buffer.data(), buffer.size(), narrowFormat.c_str(), &record);
    std::wstring result = AnsiToWide(std::string_view(buffer.data(), length));
    if (result.size() > maximumLength)
        return {};
    return result;
}

} // namespace Talvor::Platform
