/*
 * Converts between calendar fields and seconds since 1970, and builds parsing, shifting,
 * formatting and subtraction on that. Local fields become seconds through a Platform call that
 * normalises them in place, while UTC fields go through the calendar arithmetic in CivilSeconds.
 * MomentOf chooses between the two by isUtc, and ToUtc and ToLocal turn its result back into
 * fields. Parse hands checked numbers to the calendar constructor, and Shift works on local fields
 * whatever the value's time base. A count of -1 means no usable moment, so callers test for it
 * before converting back.
 */
#include "NativeTools/DateTime.h"

#include "NativeTools/Platform/CalendarTime.h"
#include "NativeTools/TextConversions.h"

#include <limits>
#include <optional>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <tuple>

namespace Talvor
{
namespace
{

constexpr std::size_t MaximumFormattedLength = 127;

Platform::TimeFields ToFields(const DateTime& value)
{
    // Filled by position, so this order must match the members of TimeFields. isUtc has no place
    // there, which is why FromFields takes it separately.
    return {value.second, value.minute,  value.hour,    value.day,           value.month,
            value.year,   value.weekDay, value.yearDay, value.daylightSaving};
}

// Leaves isUtc alone; the constructors set it before they call this.
void AssignFields(DateTime& value, const Platform::TimeFields& fields)
{
    value.second = fields.second;
    value.minute = fields.minute;
    value.hour = fields.hour;
    value.day = fields.day;
    value.month = fields.month;
    value.year = fields.year;
    value.weekDay = fields.weekDay;
    value.yearDay = fields.yearDay;
    value.daylightSaving = fields.daylightSaving;
}

DateTime FromFields(const Platform::TimeFields& fields, int isUtc)
{
    DateTime value;
    AssignFields(value, fields);
    value.isUtc = isUtc;
    return value;
}

std::int64_t FloorDivide(std::int64_t a, std::int64_t b)
{
    // Integer division truncates towards zero, so one is subtracted when there is a remainder and
    // the signs differ: -1 / 12 gives 0, corrected to -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days from 1970-01-01 to the first of a month in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month /* 1 to 12 */)
{
    // Years are counted from March, which puts the leap day at the end of a year. January and
    // February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = FloorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    // Days from 1 March to the first of the month: April is month 1 of such a year and gives (153
    // + 2) / 5 = 31.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For January 1970 the year becomes 1969, so era is 4, yearOfEra 369, dayOfYear 306 and
    // dayOfEra 135080. 4 * 146097 + 135080 is 719468, and the result is day 0.
    return era * 146097 + dayOfEra - 719468;
}

// Seconds since 1970-01-01 00:00:00 of fields read as UTC, carrying overflowing fields, for any year.
std::int64_t CivilSeconds(const DateTime& value)
{
    // Floor division carries months in both directions: month -1 becomes December of the year
    // before, and month 12 becomes January of the year after. Days, hours, minutes and seconds
    // need no such step because they simply add up.
    const std::int64_t year = 1900 + static_cast<std::int64_t>(value.year) + FloorDivide(value.month, 12);
    const std::int64_t month = value.month - FloorDivide(value.month, 12) * 12 + 1;
    const std::int64_t days = DaysFromCivil(year, month) + value.day - 1;
    return days * 86400 + static_cast<std::int64_t>(value.hour) * 3600 + static_cast<std::int64_t>(value.minute) * 60 +
           value.second;
}

bool IsInSupportedRange(std::int64_t time)
{
    return time >= Platform::MinimumTime && time <= Platform::MaximumTime;
}

// The moment that a value names, or -1 outside the supported range.
std::int64_t MomentOf(const DateTime& value)
{
    if (value.isUtc == 1)
    {
        const std::int64_t time = CivilSeconds(value);
        return IsInSupportedRange(time) ? time : -1;
    }
    // A copy, because the platform call may rewrite the fields it is given.
    Platform::TimeFields fields = ToFields(value);
    return Platform::SecondsFromLocalTime(fields);
}

// Codes that the C runtime's time formatting defines; anything else would be rejected or mistaken.
bool HasOnlyKnownFormatCodes(std::wstring_view format)
{
    constexpr std::wstring_view plainCodes = L"aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
    constexpr std::wstring_view codesAfterE = L"cCxXyY";
    constexpr std::wstring_view codesAfterO = L"deHImMSuUVwWy";
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        // Ordinary characters pass; only what follows a percent sign is checked. A percent sign at
        // the very end has no code and is rejected.
        if (format[i] != L'%')
            continue;
        if (++i == format.size())
            return false;
        std::wstring_view allowed = plainCodes;
        // E and O are modifiers and need one more character from their own shorter list: %Ey
        // passes, while %Ed and a closing %E fail.
        if (format[i] == L'E' || format[i] == L'O')
        {
            allowed = format[i] == L'E' ? codesAfterE : codesAfterO;
            if (++i == format.size())
                return false;
        }
        if (allowed.find(format[i]) == std::wstring_view::npos)
            return false;
    }
    return true;
}

// The fields are public and can hold anything, so Format checks them before they reach the
// runtime. Day of year goes up to 365 because it counts from 0 and leap years have 366 days.
bool HasFormattableFields(const DateTime& value)
{
    return IsInRange(value.second, 0, 61) && IsInRange(value.minute, 0, 59) && IsInRange(value.hour, 0, 23) &&
           IsInRange(value.day, 1, 31) && IsInRange(value.month, 0, 11) && IsInRange(value.year, 0, 8099) &&
           IsInRange(value.weekDay, 0, 6) && IsInRange(value.yearDay, 0, 365);
}

// A parse format turned into a regular expression, with the capture group of each conversion (0: none).
struct ParsePattern
{
    enum Field
    {
        Year,
        Month,
        Day,
        Hour,
        Minute,
        Second,
        FieldCount
    };

    std::regex expression;
    // 0 can mean "none" because group 0 of a match is the whole text, never a conversion.
    int groups[FieldCount] = {};
};

// Copies the format into the expression and replaces each conversion by a capture group, numbered
// in order of appearance. The default format yields groups 1 to 6 for year to second. An unknown
// code, or a format without year, month or day, gives no pattern.
std::optional<ParsePattern> CompileParseFormat(std::string_view format)
{
    ParsePattern pattern;
    std::string text;
    int groupCount = 0;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        // A single percent sign at the end has no code after it and is kept as an ordinary
        // character.
        if (format[i] != '%' || i + 1 == format.size())
        {
            text.push_back(format[i]);
            continue;
        }
        const char code = format[++i];
        if (code == '%')
        {
            text.push_back('%');
            continue;
        }
        ParsePattern::Field field = ParsePattern::FieldCount;
        switch (code)
        {
        case 'Y':
            field = ParsePattern::Year;
            text += R"((\d\d\d\d))";
            break;
        case 'm':
        case 'd':
            field = code == 'm' ? ParsePattern::Month : ParsePattern::Day;
            text += R"((\d\d?))";
            break;
        case 'H':
        case 'M':
        case 'S':
            field = code == 'H' ? ParsePattern::Hour : code == 'M' ? ParsePattern::Minute : ParsePattern::Second;
            text += R"((\d\d))";
            break;
        default:
            return std::nullopt;
        }
        // Counts only the groups added here, so a format should group its other parts with (?:...)
        // to keep the numbers in step with the expression.
        pattern.groups[field] = ++groupCount;
    }
    if (pattern.groups[ParsePattern::Year] == 0 || pattern.groups[ParsePattern::Month] == 0 ||
        pattern.groups[ParsePattern::Day] == 0)
        return std::nullopt;
    pattern.expression = std::regex(text, std::regex::ECMAScript);
    return pattern;
}

// The patterns capture at most four digits, so the sum cannot overflow: "2024" grows through 2, 20
// and 202 to 2024.
int ReadDigits(const std::csub_match& group)
{
    int value = 0;
    for (const char* c = group.first; c != group.second; ++c)
        value = value * 10 + (*c - '0');
    return value;
}

} // namespace

DateTime::DateTime(std::int64_t time, int isUtcValue) : isUtc(isUtcValue)
{
    Platform::TimeFields fields;
    const bool converted =
        isUtcValue == 1 ? Platform::UtcTimeFromSeconds(time, fields) : Platform::LocalTimeFromSeconds(time, fields);
    if (converted)
        AssignFields(*this, fields);
}

// A value just below its minimum fails too, since the subtraction wraps: month 0 becomes
// 4294967295, which is above 11.
DateTime::DateTime(int yearValue, int monthValue, int dayValue, int hourValue, int minuteValue, int secondValue,
                   int isUtcValue)
    : isUtc(isUtcValue)
{
    // Unsigned comparisons, so that negative values fail as well.
    if (static_cast<unsigned>(yearValue) - 1900u > 8099u || static_cast<unsigned>(monthValue) - 1u > 11u ||
        static_cast<unsigned>(dayValue) - 1u > 30u || static_cast<unsigned>(hourValue) > 23u ||
        static_cast<unsigned>(minuteValue) > 59u || static_cast<unsigned>(secondValue) > 61u)
        throw std::invalid_argument("date values are out of range");
    year = yearValue - 1900;
    month = monthValue - 1;
    day = dayValue;
    hour = hourValue;
    minute = minuteValue;
    second = secondValue;
    if (isUtc == 1)
        return;

    // daylightSaving is still 0 here, so the first conversion reads the fields as standard time.
    // Where summer time applies, a requested 12:00 comes back as 13:00 with the flag set; the
    // second conversion, with the flag at 1, restores 12:00.
    const Platform::TimeFields requested = ToFields(*this);
    Platform::TimeFields normalised = requested;
    // No local conversion exists for this date, so the fields stay as requested, without weekday
    // or day of year.
    if (Platform::SecondsFromLocalTime(normalised) == -1)
        return;
    if (normalised.daylightSaving > 0)
    {
        // Read as standard time, the wall clock moved by the daylight-saving hour: ask again under daylight
        // saving so that the stored time is the requested one.
        Platform::TimeFields again = requested;
        again.daylightSaving = 1;
        if (Platform::SecondsFromLocalTime(again) != -1)
            normalised = again;
    }
    AssignFields(*this, normalised);
}

DateTime::DateTime(std::string_view text, std::string_view format)
{
    Parse(text, format);
}

DateTime DateTime::Now()
{
    return DateTime(Platform::CurrentSecondsSinceEpoch(), 0);
}

DateTime DateTime::NowUtc()
{
    return DateTime(Platform::CurrentSecondsSinceEpoch(), 1);
}

DateTime DateTime::Today()
{
    // One reading of the clock supplies year, month and day, so they cannot straddle midnight. The
    // additions undo the stored offsets, as the constructor expects natural numbers.
    const DateTime now = Now();
    return DateTime(now.year + 1900, now.month + 1, now.day, 0, 0, 0, 0);
}

DateTime DateTime::TodayUtc()
{
    const DateTime now = NowUtc();
    return DateTime(now.year + 1900, now.month + 1, now.day, 0, 0, 0, 1);
}

bool DateTime::Parse(std::string_view text, std::string_view format)
{
    constexpr std::string_view defaultFormat = "%Y-%m-%d(?: %H:%M:%S)?";
    // Declared out here because pattern points into it after the branch has ended.
    std::optional<ParsePattern> compiled;
    const ParsePattern* pattern = nullptr;
    if (format.empty() || format == defaultFormat)
    {
        // Compiled once, on first use, and shared by later calls. The dereference holds because
        // the default format names year, month and day.
        static const ParsePattern defaultPattern = *CompileParseFormat(defaultFormat);
        pattern = &defaultPattern;
    }
    else
    {
        compiled = CompileParseFormat(format);
        if (!compiled)
            return false;
        pattern = &*compiled;
    }

    std::cmatch match;
    if (!std::regex_match(text.data(), text.data() + text.size(), match, pattern->expression))
        return false;
    // Conversions that are absent or did not take part in the match stay 0, so "2024-03-05" is
    // read as midnight.
    int values[ParsePattern::FieldCount] = {};
    for (int field = 0; field < ParsePattern::FieldCount; ++field)
    {
        const int group = pattern->groups[field];
        if (group != 0 && match[group].matched)
            values[field] = ReadDigits(match[group]);
    }
    const int parsedYear = values[ParsePattern::Year], parsedMonth = values[ParsePattern::Month];
    const int parsedDay = values[ParsePattern::Day], parsedHour = values[ParsePattern::Hour];
    const int parsedMinute = values[ParsePattern::Minute], parsedSecond = values[ParsePattern::Second];
    // Checks the constructor's limits first, so that bad numbers give false instead of an
    // exception. Digits are never negative, so the time fields need no lower bound. "2024-02-30"
    // passes and is normalised to 1 March.
    if (!IsInRange(parsedYear, 1900, 9999) || !IsInRange(parsedMonth, 1, 12) || !IsInRange(parsedDay, 1, 31) ||
        parsedHour > 23 || parsedMinute > 59 || parsedSecond > 61)
        return false;
    *this = DateTime(parsedYear, parsedMonth, parsedDay, parsedHour, parsedMinute, parsedSecond, 0);
    return true;
}

bool DateTime::IsEmpty() const
{
    // No valid date has day 0, so even 1900-01-01 00:00:00, with year and month stored as 0, is
    // not taken for empty.
    return year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0;
}

int DateTime::GetUtcOffsetMinutes() const
{
    if (isUtc == 1)
        return 0;
    // The platform counts seconds west of UTC, hence the minus sign: one hour east is -3600, which
    // gives 60, or 120 under daylight-saving time.
    return daylightSaving * 60 - Platform::GetStandardTimeZoneSecondsWest() / 60;
}

std::int64_t DateTime::ToTimeT() const
{
    return MomentOf(*this);
}

DateTime DateTime::ToUtc() const
{
    if (IsEmpty())
        return DateTime();
    // Returned before any range check, so a UTC value of a far year survives; operator- relies on
    // this.
    if (isUtc == 1)
        return *this;
    Platform::TimeFields fields;
    const std::int64_t time = MomentOf(*this);
    if (time == -1 || !Platform::UtcTimeFromSeconds(time, fields))
        return DateTime();
    return FromFields(fields, 1);
}

DateTime DateTime::ToLocal() const
{
    if (IsEmpty())
        return DateTime();
    // A flag other than 0 or 1 also means local time, but takes the conversion below and comes
    // back with isUtc 0.
    if (isUtc == 0)
        return *this;
    Platform::TimeFields fields;
    const std::int64_t time = MomentOf(*this);
    if (time == -1 || !Platform::LocalTimeFromSeconds(time, fields))
        return DateTime();
    return FromFields(fields, 0);
}

namespace
{

enum class ShiftUnit
{
    Days,
    Hours,
    Minutes
};

// Adds the count to one field and lets the platform carry the excess: 31 January plus one day is
// day 32, which becomes 1 February. The unit's name serves as the exception text.
DateTime Shift(const DateTime& start, ShiftUnit unit, int count)
{
    const char* unitName = unit == ShiftUnit::Days ? "days" : unit == ShiftUnit::Hours ? "hours" : "minutes";
    // Keeping the local value's daylight-saving flag makes the shift an exact elapsed time.
    Platform::TimeFields fields = ToFields(start.ToLocal());
    // A reference into fields, so the later assignment changes the record that is converted. The
    // sum is formed in 64 bits because 32 could overflow.
    std::int32_t& field = unit == ShiftUnit::Days ? fields.day : unit == ShiftUnit::Hours ? fields.hour : fields.minute;
    const std::int64_t shifted = static_cast<std::int64_t>(field) + count;
    // A field beyond 32 bits lies far outside the supported range anyway.
    if (shifted < std::numeric_limits<std::int32_t>::min() || shifted > std::numeric_limits<std::int32_t>::max())
        throw std::invalid_argument(unitName);
    field = static_cast<std::int32_t>(shifted);
    const std::int64_t time = Platform::SecondsFromLocalTime(fields);
    // Converting back sets the flag in effect at the new moment: noon in standard time plus one
    // day, across the start of summer time, shows 13:00.
    if (time < 0 || !Platform::LocalTimeFromSeconds(time, fields))
        throw std::invalid_argument(unitName);
    const DateTime local = FromFields(fields, 0);
    return start.isUtc == 1 ? local.ToUtc() : local;
}

} // namespace

DateTime DateTime::AddDays(int days) const
{
    return Shift(*this, ShiftUnit::Days, days);
}

DateTime DateTime::AddHours(int hours) const
{
    return Shift(*this, ShiftUnit::Hours, hours);
}

DateTime DateTime::AddMinutes(int minutes) const
{
    return Shift(*this, ShiftUnit::Minutes, minutes);
}

std::wstring DateTime::Format(std::wstring_view format) const
{
    // The checks come first because the runtime must not see unknown codes or fields such as day
    // 0.
    if (IsEmpty() || !HasOnlyKnownFormatCodes(format) || !HasFormattableFields(*this))
        return {};
    return Platform::FormatTimeFields(format, ToFields(*this), isUtc == 1, MaximumFormattedLength);
}

std::int64_t operator-(const DateTime& a, const DateTime& b)
{
    // Through the UTC fields, so that no local conversion can fail near the ends of the range.
    return CivilSeconds(a.ToUtc()) - CivilSeconds(b.ToUtc());
}

// Compares the fields as they stand, so a local and a UTC value can be equal while their
// difference is not 0. Convert both to one time base to order moments.
bool operator<(const DateTime& a, const DateTime& b)
{
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

bool operator==(const DateTime& a, const DateTime& b)
{
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) ==
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

bool operator<=(const DateTime& a, const DateTime& b)
{
    return a < b || a == b;
}

// Fields that Format rejects also write nothing, as its result is then empty.
std::ostream& operator<<(std::ostream& stream, const DateTime& value)
{
    if (!value.IsEmpty())
        stream << Utf16ToUtf8(value.Format(L"%Y-%m-%d %H:%M:%S"));
    return stream;
}

bool IsInRange(int value, int minimum, int maximum)
{
    return minimum <= value && value <= maximum;
}

} // namespace Talvor
