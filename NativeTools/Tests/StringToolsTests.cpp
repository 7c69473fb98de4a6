/*
 * Checks the text helpers against literal results: trimming, replacing, case, Base64, hex, number
 * parsing, printf-style formatting and line reading. Failure cases preset the output variable, so
 * that an unwanted change to it shows. The formatting tests hand FormatText a formatter function,
 * first simple ones written here and then the library's bounded ones, to drive its retry with a
 * larger buffer. Line tests run on string streams, and the last test reads a real file from a
 * ScratchFolder. The tests share no changing state but callCount, which its one reader resets
 * first.
 */
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/StringTools.h"

#include "ScratchFolder.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace Talvor;

TEST(StringTools, TrimDropsSetCharactersAtBothEnds)
{
    const std::string_view text = "  a b \t";
    const std::string_view trimmed = Trim(text, " \t");
    EXPECT_EQ(trimmed, "a b");
    EXPECT_EQ(trimmed.data(), text.data() + 2); // a view into the input
    // Text made of set characters alone trims to nothing, while an empty set, on the next line,
    // drops nothing.
    EXPECT_TRUE(Trim(" \t \t", " \t").empty());
    EXPECT_EQ(Trim(text, ""), text);
    EXPECT_EQ(TrimWide(L"\r\n path \n", L" \t\r\n"), L"path");
}

TEST(StringTools, ReplaceAllNeverSearchesInsertedText)
{
    // Three letters become two each, six in all. A search that resumed at the inserted text would
    // find "a" again and never end.
    EXPECT_EQ(ReplaceAllImpl(std::wstring_view(L"aaa"), L"a", L"aa"), L"aaaaaa");
    EXPECT_EQ(ReplaceAllImpl(std::wstring_view(L"[x][x]"), L"[x]", L""), L"");
    EXPECT_EQ(ReplaceAllImpl(std::wstring_view(L"a{b}c{b}"), L"{b}", L"-"), L"a-c-");
    // The scan runs from the left: "ba" is found at offset 1, so the first "a" and the last "b"
    // remain.
    EXPECT_EQ(ReplaceAllImpl(std::string_view("abab"), "ba", "X"), "aXb");

    // The capture must exist before the call, as it collects the failed assertion that is read
    // after the exception. An empty search text is refused because it would match at every
    // position.
    Testing::AssertionCapture assertions;
    EXPECT_THROW(ReplaceAllImpl(std::wstring_view(L"abc"), L"", L"x"), std::invalid_argument);
    // This ends the test if the list is empty, so that element 0 can be read below.
    ASSERT_EQ(assertions.GetFailures().size(), 1u);
    EXPECT_EQ(assertions.GetFailures()[0].text, "Assert failed: !from.empty()");
    EXPECT_EQ(assertions.GetFailures()[0].function, "Talvor::ReplaceAllImpl");
}

TEST(StringTools, CaseConversionAndZeroTest)
{
    // 0xE9 lies outside ASCII and comes back unchanged.
    EXPECT_EQ(ToUpper("abc-XyZ \xE9"), "ABC-XYZ \xE9");
    EXPECT_EQ(ToLower("ABC-xYz"), "abc-xyz");
    // No byte differs from zero in an empty text, so it counts as all zero.
    EXPECT_TRUE(IsAllZero(""));
    EXPECT_TRUE(IsAllZero(std::string(7, '\0')));
    // A single 1 moves through all seven positions, so a check that missed the first byte, the
    // last byte or a tail would fail with the position printed.
    for (std::size_t position = 0; position < 7; ++position)
    {
        std::string bytes(7, '\0');
        bytes[position] = 1;
        EXPECT_FALSE(IsAllZero(bytes)) << position;
    }
}

TEST(StringTools, Base64RoundsAndSkipsForeignCharacters)
{
    // One byte, 0x4D, is 010011 01 in bits: it gives the digits T and Q, the second filled up with
    // zeros, and two '=' complete the group of four. Two bytes need one '=', three need none.
    EXPECT_EQ(ToBase64("M", 1), "TQ==");
    EXPECT_EQ(ToBase64("Ma", 2), "TWE=");
    EXPECT_EQ(ToBase64("Man", 3), "TWFu");
    EXPECT_EQ(ToBase64("", 0), "");
    // These 24 bits split into 62, 63, 62, 63, so the two digits outside letters and numerals both
    // appear.
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(ToBase64(high, 3), "+/+/");

    const struct
    {
        std::string_view text;
        std::string_view bytes;
    } decodings[] = {{"TW\r\nFu", "Man"}, {"TQ==", "M"}, {"!!!", ""}, {"+/+/", "\xFB\xFF\xBF"}, {"", ""}};
    for (const auto& c : decodings)
    {
        // The earlier content must be replaced, even where nothing is decoded, as with "!!!".
        std::string decoded = "previous";
        FromBase64(c.text, decoded);
        EXPECT_EQ(decoded, c.bytes) << c.text;
    }
}

TEST(StringTools, FromBase64ToBufferTellsWhenTheBufferIsTooSmall)
{
    char buffer[4] = {'-', '-', '-', '-'};
    // The result is the full decoded length, 3, although 2 bytes fit: a result above the capacity
    // tells the caller that the data was cut. The '-' at offset 2 shows that nothing is written
    // past the capacity.
    EXPECT_EQ(FromBase64ToBuffer("TWFu", buffer, 2), 3);
    EXPECT_EQ(std::string(buffer, 4), "Ma--");
    EXPECT_EQ(FromBase64ToBuffer("TWFu", buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "Man");
    EXPECT_EQ(FromBase64ToBuffer("", buffer, 0), 0);
}

TEST(StringTools, HexDumpsAndTheirReverse)
{
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04};
    // The third argument is the number of bytes in a group, the fourth the separator between
    // groups and the fifth the number of bytes on a line. A zero turns grouping or line breaks
    // off.
    EXPECT_EQ(ToHexString(bytes, 4, 2, ' ', 0), "0102 0304");
    EXPECT_EQ(ToHexString(bytes, 4, 0, 0, 2), "0102\n0304");
    EXPECT_EQ(ToHexString(bytes, 4, 0, 0, 0), "01020304");
    EXPECT_EQ(ToHexString(bytes, 3, 1, ':', 0), "01:02:03");
    const unsigned char upper[] = {0xAB, 0xCD};
    EXPECT_EQ(ToHexString(upper, 2), "ABCD");
    // A separator that is also a digit: only a separator after the last byte is dropped.
    const unsigned char endsInA[] = {0x1A, 0x2A};
    EXPECT_EQ(ToHexString(endsInA, 2, 1, 'A', 0), "1AA2A");
    EXPECT_EQ(ToHexString(endsInA, 2, 0, '0', 0), "1A2A");

    EXPECT_EQ(FromHexString("0a 1B\n"), "\x0A\x1B");
    // Bad input gives an empty string, not the bytes read so far: a character that is no digit, an
    // odd number of digits, or "01 2", whose last pair is incomplete. Empty input gives the same
    // result, so a caller cannot tell the two apart.
    EXPECT_EQ(FromHexString("0g"), "");
    EXPECT_EQ(FromHexString("012"), "");
    EXPECT_EQ(FromHexString("01 2"), "");
    EXPECT_EQ(FromHexString(""), "");
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('9'), 9);
    EXPECT_EQ(HexDigitValue('g'), -1);
}

TEST(StringTools, StringToIntReadsTheRuntimeWayWithin32Bits)
{
    EXPECT_EQ(StringToInt("  42xyz"), 42);
    // Written as a difference because 2147483648 without its sign does not fit an int.
    EXPECT_EQ(StringToInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(StringToInt("2147483647"), 2147483647);
    // The view ends before the digits that follow it.
    EXPECT_EQ(StringToInt(std::string_view("123456", 2)), 12);

    // The failures are texts without a number, numbers one step past the 32-bit limits and one far
    // past them. Where long has 64 bits, the runtime's own range check would let the near ones
    // through.
    const struct
    {
        std::string_view text;
        const char* invalid; // null: out of range
    } failures[] = {{"abc", "invalid StringToInt argument"},
                    {"", "invalid StringToInt argument"},
                    {"99999999999", nullptr},
                    {"2147483648", nullptr},
                    {"-2147483649", nullptr}};
    for (const auto& c : failures)
    {
        try
        {
            StringToInt(c.text);
            // Reached only when nothing was thrown; without it a wrongly accepted text would pass
            // unnoticed.
            ADD_FAILURE() << c.text;
        }
        catch (const std::out_of_range& error)
        {
            EXPECT_EQ(c.invalid, nullptr) << c.text;
            EXPECT_STREQ(error.what(), "StringToInt argument out of range");
        }
        catch (const std::invalid_argument& error)
        {
            ASSERT_NE(c.invalid, nullptr) << c.text;
            EXPECT_STREQ(error.what(), c.invalid);
        }
        // The overload with an output parameter reports the same failures by returning false and
        // leaves the variable alone.
        int untouched = 17;
        EXPECT_FALSE(StringToInt(c.text, untouched)) << c.text;
        EXPECT_EQ(untouched, 17);
    }
    int value = 0;
    EXPECT_TRUE(StringToInt(" -7", value));
    EXPECT_EQ(value, -7);
}

TEST(StringTools, WiderNumberParsersNameThemselves)
{
    EXPECT_EQ(StringToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StringToInt64("99999999999"), 99999999999LL);
    // The exponent belongs to the number, and reading stops at the 'x'.
    EXPECT_DOUBLE_EQ(StringToDouble(" 2.5e3x"), 2500.0);
    // Gives the exception's text, or an empty string if nothing was thrown, so a parser that
    // wrongly succeeds fails the comparison too.
    auto message = [](auto parse)
    {
        try
        {
            parse();
        }
        catch (const std::exception& error)
        {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([] { StringToInt64("x"); }), "invalid StringToInt64 argument");
    EXPECT_EQ(message([] { StringToInt64("99999999999999999999"); }), "StringToInt64 argument out of range");
    EXPECT_EQ(message([] { StringToDouble("x"); }), "invalid StringToDouble argument");
    EXPECT_EQ(message([] { StringToDouble("1e999"); }), "StringToDouble argument out of range");
    double untouched = 1.5;
    // A sign without digits is no number.
    EXPECT_FALSE(StringToDouble("-", untouched));
    EXPECT_EQ(untouched, 1.5);
}

TEST(StringTools, SplitTrailingNumber)
{
    // The digits are read as decimal despite the leading zero: 12, not the 10 that octal would
    // give. Without trailing digits the number is 0 and the text stays whole.
    EXPECT_EQ(SplitTrailingNumber("Box012"), std::make_pair(std::string("Box"), 12));
    EXPECT_EQ(SplitTrailingNumber("123"), std::make_pair(std::string(), 123));
    EXPECT_EQ(SplitTrailingNumber("Box"), std::make_pair(std::string("Box"), 0));
    EXPECT_EQ(SplitTrailingNumber(""), std::make_pair(std::string(), 0));
    EXPECT_THROW(SplitTrailingNumber("a99999999999"), std::out_of_range);
}

namespace
{
// Writes as many 'x' as its first argument asks, in the manner of _vsnprintf.
int WriteRepeated(char* buffer, std::size_t capacity, const char*, va_list arguments)
{
    // The format is ignored, so callers may pass an empty one, but the count must be passed as an
    // int to match va_arg.
    const auto count = static_cast<std::size_t>(va_arg(arguments, int));
    const std::size_t written = count < capacity ? count : capacity;
    std::memset(buffer, 'x', written);
    // The NUL is written only if room is left. With a capacity of 256, a count of 255 is
    // terminated and returned, while 256 fills the buffer and gives -1, which asks for a larger
    // one.
    if (count < capacity)
        buffer[count] = '\0';
    return count < capacity ? static_cast<int>(count) : -1;
}

// Global because a formatter passed as a plain function pointer cannot carry state of its own.
int callCount = 0;
int CountingRepeated(char* buffer, std::size_t capacity, const char* format, va_list arguments)
{
    ++callCount;
    return WriteRepeated(buffer, capacity, format, arguments);
}
} // namespace

TEST(StringTools, FormatTextDoublesItsBufferUpToTheLimit)
{
    callCount = 0;
    // The first buffer is too small for 300 characters and the second, twice as large, holds them:
    // two calls.
    EXPECT_EQ(FormatText(&CountingRepeated, "", 300), std::string(300, 'x'));
    EXPECT_EQ(callCount, 2);
    // At the limit the text is cut instead of refused. WriteRepeated has then left no NUL, so the
    // result's length cannot come from searching for one.
    EXPECT_EQ(FormatText(&WriteRepeated, "", 20000), std::string(16384, 'x'));
    EXPECT_EQ(FormatText(&WriteRepeated, "", 255), std::string(255, 'x'));
    EXPECT_EQ(FormatText(&WriteRepeated, "", 256), std::string(256, 'x'));
}

TEST(StringTools, BoundedFormattersKeepTheLongTextPath)
{
    // With C99 semantics a cut text would look as if it fitted.
    const std::string long300(300, 'y');
    // The 303 characters need a second attempt. A va_list may not be read again once a formatter
    // has used it, so each attempt needs fresh arguments.
    EXPECT_EQ(FormatText(&FormatBounded, "%s-%d", long300.c_str(), 42), long300 + "-42");
    EXPECT_EQ(FormatText(&FormatBounded, "%s", std::string(20000, 'z').c_str()), std::string(16384, 'z'));
    EXPECT_EQ(FormatText(&FormatBounded, "%05d|%s", 7, "ab"), "00007|ab");

    const std::wstring wide300(300, L'w');
    EXPECT_EQ(FormatTextWide(&FormatBoundedWide, L"%ls:%d", wide300.c_str(), 5), wide300 + L":5");
    EXPECT_EQ(FormatTextWide(&FormatBoundedWide, L"%ls", std::wstring(17000, L'v').c_str()), std::wstring(16384, L'v'));

    // One byte more than the capacity of 3 passed below, so the last '#' shows any write past the
    // end.
    char buffer[4];
    std::memset(buffer, '#', sizeof buffer);
    // FormatBounded takes a va_list, so this variadic wrapper starts one and ends it before
    // returning.
    auto bounded = [&](const char* format, ...)
    {
        va_list arguments;
        va_start(arguments, format);
        const int result = FormatBounded(buffer, 3, format, arguments);
        va_end(arguments);
        return result;
    };
    EXPECT_EQ(bounded("%s", "abcd"), -1);
    EXPECT_EQ(std::string(buffer, 4), "abc#"); // full, not terminated
    EXPECT_EQ(bounded("%s", "xyz"), 3);        // exactly full: no terminator either
    EXPECT_EQ(std::string(buffer, 4), "xyz#");
    EXPECT_EQ(bounded("%s", "ab"), 2);
    EXPECT_STREQ(buffer, "ab");
}

TEST(StringTools, GetLineAcceptsEveryLineEnding)
{
    // A "\r\n" pair is one line end; taken as two, it would give an empty line after "a". The
    // final '\n' starts no further line.
    std::istringstream stream("a\r\nb\rc\n");
    std::string line;
    std::vector<std::string> lines;
    while (GetLine(stream, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(stream.fail());

    // The last line counts without a line end, and each leading '\n' gives an empty line.
    std::istringstream unterminated("\n\nlast");
    lines.clear();
    while (GetLine(unterminated, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"", "", "last"}));
}

TEST(StringTools, ReadAndWriteLines)
{
    std::istringstream input("one\r\ntwo\nthree");
    std::vector<std::string> lines{"kept"};
    // Lines are appended, so what the vector held stays in front.
    ReadLines(input, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "one", "two", "three"}));

    std::wistringstream wideInput(L"x\ny\n");
    const std::wstring lineEnd = Platform::LineEndWide;
    EXPECT_EQ(ReadAllText(wideInput), L"x" + lineEnd + L"y" + lineEnd);

    std::ostringstream output;
    WriteLines(output, {"a", "", "b"});
    EXPECT_EQ(output.str(), "a\n\nb\n");

    std::ostringstream failed;
    // A stream that has already failed receives nothing.
    failed.setstate(std::ios::failbit);
    WriteLines(failed, {"never"});
    EXPECT_EQ(failed.str(), "");
}

TEST(StringTools, ReadLinesDropsOnlyTheCarriageReturnOfALineEnd)
{
    // Unlike GetLine, ReadLines ends a line at '\n' only and drops one '\r' directly before it. So
    // "a\r\r\n" gives "a\r", and the '\r' of "a\nb\r" stays because no '\n' follows.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a\nb\r", {"a", "b\r"}},           {"a\r", {"a\r"}},       {"\r", {"\r"}},         {"a\r\r\n", {"a\r"}},
        {"a\r\r\nb\r\r", {"a\r", "b\r\r"}}, {"\r\n\r\n", {"", ""}}, {"a\rb\r\n", {"a\rb"}},
    };
    for (const auto& [input, expected] : cases)
    {
        std::istringstream stream(input);
        std::vector<std::string> lines;
        ReadLines(stream, lines);
        EXPECT_EQ(lines, expected) << testing::PrintToString(input);

        std::wistringstream wideStream(std::wstring(input.begin(), input.end()));
        std::vector<std::wstring> wideLines;
        ReadLines(wideStream, wideLines);
        // A wrong count ends the test here, before the loop could index past the shorter vector.
        ASSERT_EQ(wideLines.size(), expected.size()) << testing::PrintToString(input);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(wideLines[i], std::wstring(expected[i].begin(), expected[i].end()));
    }
}

TEST(StringTools, ReadTextFileEndsEveryLine)
{
    const Testing::ScratchFolder scratch;
    const std::filesystem::path& folder = scratch.Path();
    const std::filesystem::path file = folder / "lines.txt";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. Binary mode keeps "\r\n" as written on every platform.
    std::ofstream(file, std::ios::binary) << "x\r\ny";
    const std::string lineEnd = Platform::LineEnd;
    EXPECT_EQ(ReadTextFile(file.string()), "x" + lineEnd + "y" + lineEnd);
    EXPECT_EQ(ReadTextFile((folder / "missing.txt").string()), "");
}
