/*
 * Checks the date and time type by building values, turning them into text or second counts, and
 * comparing with hand-worked results. The fixture sets a fixed time zone before each test body, so
 * the expected local hours don't depend on the machine. Values come in two kinds, local and UTC,
 * told apart by a flag that decides whether a conversion, shift or difference goes through the
 * zone. Checks that need daylight-saving rules run only where the C runtime takes them from the
 * zone variable.
 */
#include "NativeTools/DateTime.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>

namespace Talvor
{
namespace
{

#if defined(_WIN32)
// One hour east of UTC with daylight-saving time, in the form the Windows C runtime reads: it takes no rules
// from "TZ" and applies its own.
constexpr const char* CentralEuropeanTime = "CET-1CEST";
#else
// One hour east of UTC, daylight-saving time from the last Sunday of March to the last Sunday of October.
constexpr const char* CentralEuropeanTime = "CET-1CEST,M3.5.0,M10.5.0/3";
#endif

// Whether the zone's daylight-saving rules hold: the Windows C runtime reads none from "TZ" (real Windows applies
// its own, Wine none at all), so the checks that need them are the POSIX build's.
#if defined(_WIN32)
constexpr bool ZoneRulesApply = false;
#else
constexpr bool ZoneRulesApply = true;
#endif

class DateTimeTest : public ::testing::Test
{
protected:
    // A fresh fixture is built for each test, so the zone is in place before the body creates its
    // first local value. A body that needs another zone declares its own variable, which is
    // destroyed before this one.
    Testing::ScopedEnvironmentVariable zone_{"TZ", CentralEuropeanTime};
};

// Prints every stored field without padding, so one string comparison covers them all. The year is
// stored as years since 1900 and the month from 0, hence the two additions; the day of the year is
// printed as stored, also from 0. 5 March 2024 therefore has yday 31 + 29 + 5 - 1 = 64.
std::string Fields(const DateTime& v)
{
    std::ostringstream text;
    text << v.year + 1900 << '-' << v.month + 1 << '-' << v.day << ' ' << v.hour << ':' << v.minute << ':' << v.second
         << " wday " << v.weekDay << " yday " << v.yearDay << " dst " << v.daylightSaving << " utc " << v.isUtc;
    return text.str();
}

// Only std::invalid_argument is caught here. An exception of another type leaves the function and
// fails the test through GoogleTest.
void ExpectThrowsWithMessage(const std::function<void()>& action, const std::string& message)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected " << message;
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_EQ(error.what(), message);
    }
}

TEST_F(DateTimeTest, LocalValuesAreNormalisedAndUtcValuesKeptAsGiven)
{
    // February 2024 has 29 days, so local 30 February rolls over to 1 March, a Friday with yday 31
    // + 29 = 60. The same fields given as UTC stay at 30 February, and the weekday and day of the
    // year stay 0 because they are not worked out.
    EXPECT_EQ(Fields(DateTime(2024, 2, 30, 0, 0, 0, 0)), "2024-3-1 0:0:0 wday 5 yday 60 dst 0 utc 0");
    EXPECT_EQ(Fields(DateTime(2024, 2, 30, 0, 0, 0, 1)), "2024-2-30 0:0:0 wday 0 yday 0 dst 0 utc 1");
    // Under daylight-saving time the requested wall-clock time is kept, not moved into the next day.
    if (ZoneRulesApply)
    {
        EXPECT_EQ(Fields(DateTime(2024, 7, 15, 23, 30, 0, 0)), "2024-7-15 23:30:0 wday 1 yday 196 dst 1 utc 0");
    }
    EXPECT_TRUE(DateTime().IsEmpty());
    EXPECT_FALSE(DateTime(2024, 1, 1, 0, 0, 0, 1).IsEmpty());
}

TEST_F(DateTimeTest, CalendarFieldsOutOfRangeThrow)
{
    // Each row has exactly one bad field, so no row can pass because of another's check. The year
    // in the last row would overflow an int if 1900 were subtracted before the range check.
    const int bad[][6] = {{1899, 1, 1, 0, 0, 0},  {10000, 1, 1, 0, 0, 0},      {2024, 0, 1, 0, 0, 0},
                          {2024, 13, 1, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},       {2024, 1, 32, 0, 0, 0},
                          {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0},      {2024, 1, 1, 0, 0, 62},
                          {2024, 1, 1, -1, 0, 0}, {-2147483647, 1, 1, 0, 0, 0}};
    for (const auto& f : bad)
        for (int utc : {0, 1})
            ExpectThrowsWithMessage([&] { DateTime(f[0], f[1], f[2], f[3], f[4], f[5], utc); },
                                    "date values are out of range");
    // Seconds up to 61 are accepted, as in the C library's tm. UTC is used because a local value
    // would be normalised and the 60 would roll into the next minute.
    EXPECT_EQ(DateTime(2024, 1, 1, 0, 0, 60, 1).second, 60);
    EXPECT_EQ(DateTime(2024, 1, 1, 0, 0, 61, 1).second, 61);
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 1).year, 8099);
}

TEST_F(DateTimeTest, ParseWithTheDefaultFormat)
{
    // The flag marks texts whose expected fields hold only with daylight-saving rules, as the July
    // one does with dst 1.
    const std::tuple<const char*, const char*, bool> accepted[] = {
        {"2024-03-05", "2024-3-5 0:0:0 wday 2 yday 64 dst 0 utc 0", false},
        {"2024-3-5 07:05:09", "2024-3-5 7:5:9 wday 2 yday 64 dst 0 utc 0", false},
        {"2024-07-15 12:00:00", "2024-7-15 12:0:0 wday 1 yday 196 dst 1 utc 0", true},
    };
    for (const auto& [text, fields, needsRules] : accepted)
    {
        if (needsRules && !ZoneRulesApply)
            continue;
        SCOPED_TRACE(text);
        // The value starts as UTC, so the expected "utc 0" also proves that a successful parse
        // replaces the flag and makes the value local.
        DateTime value(2000, 1, 1, 0, 0, 0, 1);
        EXPECT_TRUE(value.Parse(text, ""));
        EXPECT_EQ(Fields(value), fields);
        EXPECT_EQ(Fields(DateTime(text, "")), fields);
    }
    // Month and day may have a single digit, but the hour may not: "2024-3-5 07:05:09" is accepted
    // above while "7:05:09" is refused here.
    for (const char* text : {"2024-03-05 7:05:09", "2024-03-05T07:05:09", "1899-12-31", "2024-13-01", "2024-00-01",
                             "2024-03-32", "2024-03-05 24:00:00", "2024-03-05 07:60:00", " 2024-03-05", ""})
    {
        SCOPED_TRACE(text);
        DateTime value(2000, 1, 1, 0, 0, 0, 1);
        EXPECT_FALSE(value.Parse(text, ""));
        // A failed parse leaves the old value untouched, whereas the constructor below, having no
        // old value, yields an empty one.
        EXPECT_EQ(Fields(value), "2000-1-1 0:0:0 wday 0 yday 0 dst 0 utc 1");
        EXPECT_TRUE(DateTime(text, "").IsEmpty());
    }
}

TEST_F(DateTimeTest, ParseWithOwnFormats)
{
    DateTime value;
    // The text around the % codes is a regular expression, so a literal dot is written with a
    // backslash, and %% stands for a percent sign. Seconds missing from the format become 0.
    EXPECT_TRUE(value.Parse("05.03.2024 07h05 100%", R"(%d\.%m\.%Y %Hh%M 100%%)"));
    EXPECT_EQ(Fields(value), "2024-3-5 7:5:0 wday 2 yday 64 dst 0 utc 0");
    // Without a year, month and day, or with a conversion that is not understood, nothing parses.
    EXPECT_FALSE(value.Parse("03-05", "%m-%d"));
    EXPECT_FALSE(value.Parse("24-03-05", "%y-%m-%d"));
    EXPECT_FALSE(value.Parse("2024-03-05", "%Y-%m-%d%"));
    // An unclosed bracket makes the expression itself invalid. That error reaches the caller as an
    // exception instead of a false result.
    EXPECT_THROW(value.Parse("2024-03-05", "%Y-%m-%d("), std::regex_error);
}

TEST_F(DateTimeTest, FormatUsesTheRuntimeCodesAndGivesEmptyTextForWhatItCannotFormat)
{
    const DateTime value(2024, 3, 5, 7, 5, 9, 0);
    EXPECT_EQ(value.Format(L"%Y-%m-%d %H:%M:%S"), L"2024-03-05 07:05:09");
    EXPECT_EQ(value.Format(L"%Y-%m-%d_%H-%M-%S"), L"2024-03-05_07-05-09");
    // %j counts from 1, so it gives 065 where the stored day of the year is 64.
    EXPECT_EQ(value.Format(L"%a %B %j %% \u00e9\u20ac"), L"Tue March 065 % \u00e9\u20ac");
    EXPECT_EQ(DateTime(2024, 7, 1, 0, 0, 0, 1).Format(L"%z"), L"+0000");
#if !defined(_WIN32)
    // The C library's own: the Windows runtime has no %E and %O forms and gives the zone's name for %z.
    EXPECT_EQ(value.Format(L"%Ey %Od"), L"24 05");
    EXPECT_EQ(DateTime(2024, 7, 1, 0, 0, 0, 0).Format(L"%z"), L"+0200");
#endif
    EXPECT_EQ(DateTime().Format(L"%Y"), L"");
    EXPECT_EQ(value.Format(L""), L"");
    // Codes the runtime does not define, a lone '%' at the end and modifiers on the wrong code.
    for (const wchar_t* format : {L"%Q", L"%Y %", L"%Ed", L"%OY", L"%E", L"%#d", L"%Y%\u00e9"})
    {
        SCOPED_TRACE(Utf16ToUtf8(format));
        // One bad code empties the whole result: "%Y %" does not even give the year.
        EXPECT_EQ(value.Format(format), L"");
    }
    // 127 characters fit, 128 do not.
    EXPECT_EQ(value.Format(std::wstring(123, L'x') + L"%Y").size(), 127u);
    // The limit applies to the text produced, not to the format: %Y is two characters long but
    // adds four, so 123 + 4 = 127 fits and 124 + 4 = 128 does not.
    EXPECT_EQ(value.Format(std::wstring(124, L'x') + L"%Y"), L"");
    DateTime outOfRange = value;
    // Months count from 0, so 12 is one past December. The fields can be set directly, past the
    // constructor's checks, so Format has to refuse a bad month even when only the year is asked
    // for.
    outOfRange.month = 12;
    EXPECT_EQ(outOfRange.Format(L"%Y"), L"");
}

TEST_F(DateTimeTest, StreamOutputIsTheLogFormatInUtf8)
{
    std::ostringstream text;
    text << DateTime(2024, 3, 5, 7, 5, 9, 0) << '|' << DateTime();
    EXPECT_EQ(text.str(), "2024-03-05 07:05:09|");
}

TEST_F(DateTimeTest, ComparisonsLookAtTheCalendarFieldsOnly)
{
    const DateTime utc(2024, 3, 5, 7, 5, 9, 1);
    const DateTime local(2024, 3, 5, 7, 5, 9, 0);
    // These two are an hour apart as moments, yet they compare equal because the UTC flag is
    // ignored. Subtraction does take the flag into account, so equality and a zero difference are
    // not the same thing.
    EXPECT_TRUE(utc == local);
    EXPECT_FALSE(utc < local);
    EXPECT_FALSE(local < utc);
    EXPECT_TRUE(utc <= local);
    const DateTime later(2024, 3, 5, 7, 5, 10, 1);
    EXPECT_TRUE(utc < later);
    EXPECT_FALSE(later <= utc);
    EXPECT_TRUE(DateTime(2023, 12, 31, 23, 59, 59, 1) < DateTime(2024, 1, 1, 0, 0, 0, 1));
}

TEST_F(DateTimeTest, ConversionsBetweenLocalTimeAndUtc)
{
    if (ZoneRulesApply)
    {
        const DateTime summer(2024, 7, 15, 12, 0, 0, 0);
        const DateTime summerUtc = summer.ToUtc();
        // Summer time is two hours ahead of UTC, so 12:00 becomes 10:00. The conversion also fills
        // in the weekday and day of the year, which a UTC value built from fields leaves at 0.
        EXPECT_EQ(Fields(summerUtc), "2024-7-15 10:0:0 wday 1 yday 196 dst 0 utc 1");
        EXPECT_EQ(Fields(summerUtc.ToLocal()), Fields(summer));
        EXPECT_EQ(summer.ToTimeT(), 1721037600);
        EXPECT_EQ(summerUtc.ToTimeT(), 1721037600);
        // The second argument chooses whether the same count of seconds is broken down as UTC (1)
        // or as local time (0).
        EXPECT_EQ(Fields(DateTime(1721037600, 1)), Fields(summerUtc));
        EXPECT_EQ(Fields(DateTime(1721037600, 0)), Fields(summer));
    }
    const DateTime winter(2024, 1, 15, 12, 0, 0, 0);
    const DateTime winterUtc = winter.ToUtc();
    EXPECT_EQ(Fields(winterUtc), "2024-1-15 11:0:0 wday 1 yday 14 dst 0 utc 1");
    EXPECT_EQ(Fields(winterUtc.ToLocal()), Fields(winter));
    EXPECT_EQ(winter.ToTimeT(), 1705316400);
    EXPECT_EQ(Fields(DateTime(1705316400, 0)), Fields(winter));
    EXPECT_TRUE(DateTime().ToUtc().IsEmpty());
    EXPECT_TRUE(DateTime().ToLocal().IsEmpty());
    // Outside 1970 to 3000 nothing is converted.
    EXPECT_TRUE(DateTime(-1, 1).IsEmpty());
    // This count is the first second of the year 3001; one less is still accepted below. The year
    // 3000 is not a leap year, so its last day has yday 364.
    EXPECT_TRUE(DateTime(32535216000, 1).IsEmpty());
    EXPECT_EQ(Fields(DateTime(32535215999, 1)), "3000-12-31 23:59:59 wday 3 yday 364 dst 0 utc 1");
    // An hour before 1970 would be -3600, but anything out of range gives -1.
    EXPECT_EQ(DateTime(1969, 12, 31, 23, 0, 0, 1).ToTimeT(), -1);
    EXPECT_EQ(DateTime(3001, 1, 1, 0, 0, 0, 1).ToTimeT(), -1);
}

TEST_F(DateTimeTest, UtcOffsetFollowsDaylightSavingTime)
{
    EXPECT_EQ(DateTime(2024, 1, 15, 12, 0, 0, 0).GetUtcOffsetMinutes(), 60);
    if (ZoneRulesApply)
    {
        EXPECT_EQ(DateTime(2024, 7, 15, 12, 0, 0, 0).GetUtcOffsetMinutes(), 120);
    }
    EXPECT_EQ(DateTime(2024, 7, 15, 12, 0, 0, 1).GetUtcOffsetMinutes(), 0);
    EXPECT_EQ(DateTime::NowUtc().GetUtcOffsetMinutes(), 0);
    // The zone variable counts hours west of UTC as positive, while the offset counts minutes east
    // as positive. "EST5" therefore gives -5 * 60 = -300, just as "CET-1" gives 60.
    Testing::ScopedEnvironmentVariable westOfUtc("TZ", "EST5");
    EXPECT_EQ(DateTime(2024, 1, 15, 12, 0, 0, 0).GetUtcOffsetMinutes(), -300);
}

TEST_F(DateTimeTest, ShiftsAddExactElapsedTime)
{
    if (ZoneRulesApply)
    {
        const DateTime start(2024, 3, 30, 12, 0, 0, 0);
        // The night to 31 March is one hour short: a day later is 13:00 on the wall clock.
        const DateTime dayLater = start.AddDays(1);
        EXPECT_EQ(Fields(dayLater), "2024-3-31 13:0:0 wday 0 yday 90 dst 1 utc 0");
        // The wall clock moved by 25 hours, but the difference is the 24 hours that really passed.
        EXPECT_EQ(dayLater - start, 86400);
        EXPECT_EQ(Fields(start.AddHours(24)), Fields(dayLater));
        EXPECT_EQ(Fields(start.AddMinutes(24 * 60)), Fields(dayLater));
        EXPECT_EQ(Fields(dayLater.AddDays(-1)), Fields(start));
    }

    const DateTime utc(2024, 12, 31, 23, 30, 0, 1);
    EXPECT_EQ(Fields(utc.AddMinutes(45)), "2025-1-1 0:15:0 wday 3 yday 0 dst 0 utc 1");
    EXPECT_EQ(Fields(utc.AddHours(24)), Fields(utc.AddDays(1)));
}

TEST_F(DateTimeTest, ShiftsOutOfTheRangeThrowTheUnit)
{
    // This is 1800 seconds after the start of the range: going back 30 minutes lands exactly on 0
    // and is allowed, while 31 minutes or an hour falls below it.
    const DateTime early(1970, 1, 1, 0, 30, 0, 1);
    ExpectThrowsWithMessage([&] { early.AddHours(-1); }, "hours");
    ExpectThrowsWithMessage([&] { early.AddDays(-1); }, "days");
    ExpectThrowsWithMessage([&] { early.AddMinutes(-31); }, "minutes");
    // Shifting an empty value throws, unlike ToUtc and ToLocal, which hand back an empty value.
    ExpectThrowsWithMessage([&] { DateTime().AddDays(1); }, "days");
    // This many days is about 1.9e14 seconds, far beyond 32 bits, so the seconds must be computed
    // in a wider type for the range check to see the real result.
    ExpectThrowsWithMessage([&] { early.AddDays(2147483647); }, "days");
    ExpectThrowsWithMessage([&] { early.AddMinutes(-2147483647 - 1); }, "minutes");
    EXPECT_EQ(Fields(early.AddMinutes(-30)), "1970-1-1 0:0:0 wday 4 yday 0 dst 0 utc 1");
}

TEST_F(DateTimeTest, DifferenceCountsSecondsAlsoAtTheStartOfTheRange)
{
    const DateTime a(2024, 3, 5, 0, 0, 1, 1);
    const DateTime b(2024, 3, 5, 0, 0, 0, 1);
    EXPECT_EQ(a - b, 1);
    EXPECT_EQ(b - a, -1);
    EXPECT_EQ(a - a, 0);
    // Local 01:00 in winter is 00:00 UTC, so both operands are the same moment.
    EXPECT_EQ(DateTime(2024, 3, 5, 1, 0, 0, 0) - b, 0);
    // East of UTC the first hour of 1970 in UTC has no local moment after the start of the range.
    EXPECT_EQ(DateTime(1970, 1, 1, 0, 0, 1, 1) - DateTime(1970, 1, 1, 0, 0, 0, 1), 1);
    // 2000 is divisible by 400 and so a leap year; 29 February makes this two days.
    EXPECT_EQ(DateTime(2000, 3, 1, 0, 0, 0, 1) - DateTime(2000, 2, 28, 0, 0, 0, 1), 2 * 86400);
}

TEST_F(DateTimeTest, NowAndToday)
{
    const DateTime now = DateTime::Now();
    const DateTime nowUtc = DateTime::NowUtc();
    EXPECT_EQ(now.isUtc, 0);
    EXPECT_EQ(nowUtc.isUtc, 1);
    // The two clocks are read one after the other, so a small gap is allowed. A difference that
    // ignored the zone would be off by at least an hour.
    EXPECT_LE(std::llabs(now - nowUtc), 2);
    const DateTime today = DateTime::Today();
    EXPECT_EQ(today.hour + today.minute + today.second, 0);
    EXPECT_EQ(today.day, now.day);
    const DateTime todayUtc = DateTime::TodayUtc();
    EXPECT_EQ(todayUtc.isUtc, 1);
    EXPECT_EQ(todayUtc.day, nowUtc.day);
    // The weekday stays 0 whatever the day, as in other UTC values built from their fields.
    EXPECT_EQ(todayUtc.weekDay, 0);
}

TEST(DateTimeRange, IsInRangeIncludesBothEnds)
{
    EXPECT_TRUE(IsInRange(1, 1, 3));
    EXPECT_TRUE(IsInRange(3, 1, 3));
    EXPECT_FALSE(IsInRange(0, 1, 3));
    EXPECT_FALSE(IsInRange(4, 1, 3));
}

} // namespace
} // namespace Talvor
