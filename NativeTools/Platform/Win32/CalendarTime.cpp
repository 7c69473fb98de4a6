// The C runtime's 64-bit time functions, limited to the range that the library promises on every platform.
// The zone is read again before each local conversion so that a changed "TZ" takes effect.
#include "NativeTools/Platform/CalendarTime.h"
#include "NativeTools/Platform/TimeRecord.h"

#include <windows.h>

#include <stdlib.h>
#include <time.h>
#include <wchar.h>

#include <iterator>
#include <string>

namespace Talvor::Platform
{
namespace
{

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
    // Code by code: the runtime's wcsftime takes its format through the C locale's narrow text, in which a
    // literal character such as U+20AC would be lost. The zone codes of the runtime always show the local zone:
    // for UTC fields they are given here.
    const struct tm record = ToTm(fields);
    std::wstring result;
    wchar_t piece[128];
    for (std::size_t i = 0; i < format.size() && result.size() <= maximumLength; ++i)
    {
        if (format[i] != L'%' || i + 1 == format.size())
        {
            result.push_back(format[i]);
            continue;
        }
        std::wstring code(1, L'%');
        code.push_back(format[++i]);
        if ((code[1] == L'E' || code[1] == L'O' || code[1] == L'#') && i + 1 < format.size())
            code.push_back(format[++i]);
        if (isUtc && code == L"%Z")
            result += L"UTC";
        else if (isUtc && code == L"%z")
            result += L"+0000";
        else if (code == L"%%")
            result.push_back(L'%');
        else if (const std::size_t length = wcsftime(piece, std::size(piece), code.c_str(), &record); length != 0)
            result.append(piece, length);
        else
            return {}; // a code the runtime cannot format
    }
    if (result.size() > maximumLength)
        return {};
    return result;
}

} // namespace Talvor::Platform
