// The C runtime's 64-bit time functions, limited to the range that the library promises on every platform.
// The zone is read again before each local conversion so that a changed "TZ" takes effect.
#include "NativeTools/Platform/CalendarTime.h"
#include "NativeTools/Platform/TimeRecord.h"

#include <windows.h>

#include <stdlib.h>
#include <time.h>
#include <wchar.h>

#include <string>
#include <vector>

namespace Talvor::Platform
{
namespace
{

// The zone codes of the runtime always show the local zone: for UTC fields they are replaced first.
std::wstring WithUtcZone(std::wstring_view format)
{
    std::wstring result;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != L'%' || i + 1 == format.size())
        {
            result.push_back(format[i]);
            continue;
        }
        const wchar_t code = format[++i];
        if (code == L'Z')
            result += L"UTC";
        else if (code == L'z')
            result += L"+0000";
        else
            result.append({L'%', code});
    }
    return result;
}

// The runtime reads "TZ" from its own copy of the environment, which SetEnvironmentVariable (how the library
// sets variables, so that child processes see them) leaves alone: the process's value is handed on first.
void ReadZone()
{
    char value[256];
    const DWORD length = GetEnvironmentVariableA("TZ", value, sizeof value);
    const std::string zone = length < sizeof value ? std::string(value, length) : std::string();
    const char* runtimeZone = getenv("TZ");
    if (zone != (runtimeZone != nullptr ? runtimeZone : ""))
        _putenv(("TZ=" + zone).c_str()); // an empty value removes the runtime's variable
    _tzset();
}

} // namespace

std::int64_t CurrentSecondsSinceEpoch()
{
    return static_cast<std::int64_t>(_time64(nullptr));
}

bool LocalTimeFromSeconds(std::int64_t time, TimeFields& fields)
{
    if (!IsInSupportedRange(time))
        return false;
    ReadZone();
    const __time64_t moment = time;
    struct tm record
    {
    };
    if (_localtime64_s(&record, &moment) != 0)
        return false;
    fields = FromTm(record);
    return true;
}

bool UtcTimeFromSeconds(std::int64_t time, TimeFields& fields)
{
    if (!IsInSupportedRange(time))
        return false;
    const __time64_t moment = time;
    struct tm record
    {
    };
    if (_gmtime64_s(&record, &moment) != 0)
        return false;
    fields = FromTm(record);
    return true;
}

std::int64_t SecondsFromLocalTime(TimeFields& fields)
{
    ReadZone();
    struct tm record = ToTm(fields);
    const __time64_t moment = _mktime64(&record);
    if (!IsInSupportedRange(moment))
        return -1;
    fields = FromTm(record);
    return static_cast<std::int64_t>(moment);
}

std::int32_t GetStandardTimeZoneSecondsWest()
{
    ReadZone();
    return static_cast<std::int32_t>(_timezone);
}

std::wstring FormatTimeFields(std::wstring_view format, const TimeFields& fields, bool isUtc, std::size_t maximumLength)
{
    const struct tm record = ToTm(fields);
    const std::wstring terminatedFormat = isUtc ? WithUtcZone(format) : std::wstring(format);
    std::vector<wchar_t> buffer(maximumLength + 1);
    const std::size_t length = wcsftime(buffer.data(), buffer.size(), terminatedFormat.c_str(), &record);
    if (length == 0 || length > maximumLength)
        return {};
    return std::wstring(buffer.data(), length);
}

} // namespace Talvor::Platform
