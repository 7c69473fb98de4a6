/*
 * Sends made-up log records through TemplateFormatter and PrefixFormatter and compares whole
 * lines. Most tests take a record from MakeRecord, change what the case is about and pass it to
 * Format, which returns the message that Modify has rewritten. Two kinds of state outlast a call:
 * a formatter remembers that it has seen a second thread, and a pushed context stays on its
 * thread's stack while the returned object lives. Steps within the thread and context tests
 * therefore depend on their order.
 */
#include "NativeTools/Environment.h"
#include "NativeTools/Log/LogContext.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/PrefixFormatter.h"
#include "NativeTools/Log/TemplateFormatter.h"
#include "NativeTools/ProcessInfo.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <thread>

using namespace Talvor;
using namespace Talvor::Log;

namespace
{

// Expected lines show this path only from "Plugins/" on.
const char* const DisplayedFile = "/work/main/Plugins/Wrenlo/Private/Wrenlo.cpp";

// A record of the main thread with the golden line's data and no file.
LogRecord MakeRecord(LogLevel level, std::wstring message)
{
    LogRecord record;
    record.level = level;
    record.message = std::move(message);
    record.ticks = 42;
    // The main thread's id keeps the thread part out of default lines as long as the formatter has
    // seen no other thread.
    record.threadId = GetMainThreadId();
    record.memoryKb = 123456;
    record.location = SourceLocation(nullptr, "Talvor::Plugins::Wrenlo::Wrenlo::SetUserKey", 0);
    // A value of 1 does not count as an object: the default lines leave the "this" part out, while
    // 0x1234 brings it in.
    record.thisValue = 1;
    return record;
}

// The record is taken by value, so a caller's record keeps its message and can be formatted again.
// The formatter is a reference because its memory of threads must carry over between calls.
std::wstring Format(TemplateFormatter& formatter, LogRecord record)
{
    formatter.Modify(record);
    return record.message;
}

TEST(TemplateFormatterTest, GoldenInfoLine)
{
    TemplateFormatter formatter;
    // The level is padded to 7 characters, ticks and memory to 8, and the function is cut to its
    // last two names.
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"Ready")),
              L"[Info   ] [t       42] [M   123456] [Wrenlo::SetUserKey] Ready");
}

TEST(TemplateFormatterTest, DefaultTemplatesExpandMacrosOnlyWhenTheirDataIsPresent)
{
    struct Case
    {
        const char* name;
        LogLevel level;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*change)(LogRecord&);
        const wchar_t* expected;
    };
    // A bracketed part without data disappears together with the space after it, as with memory 0
    // or a null function. Braces in a message are printed as they are, since the message is an
    // argument and not part of the template. An empty message or a lone line feed passes without a
    // prefix, but two line feeds get one. Levels None, Debug and 9 have no template and give an
    // empty line.
    const Case cases[] = {
        {"error without a file", LogLevels::Error, [](LogRecord&) {},
         L"[Error  ] [t       42] [M   123456] [Wrenlo::SetUserKey] error: m"},
        {"warning with a file", LogLevels::Warning,
         [](LogRecord& r) { r.location = SourceLocation(DisplayedFile, "A::B::C(int)", 17); },
         L"[Warning] [t       42] [M   123456] [B::C] Plugins/Wrenlo/Private/Wrenlo.cpp(17): warning: m"},
        {"no memory", LogLevels::Info, [](LogRecord& r) { r.memoryKb = 0; },
         L"[Info   ] [t       42] [Wrenlo::SetUserKey] m"},
        {"no function", LogLevels::Verbose, [](LogRecord& r) { r.location.function = nullptr; },
         L"[Verbose] [t       42] [M   123456] m"},
        {"an object", LogLevels::Info, [](LogRecord& r) { r.thisValue = 0x1234; },
         L"[Info   ] [t       42] [M   123456] [Wrenlo::SetUserKey] [this [  0x1234]] m"},
        {"braces in the message", LogLevels::Info, [](LogRecord& r) { r.message = L"{level} {} {{"; },
         L"[Info   ] [t       42] [M   123456] [Wrenlo::SetUserKey] {level} {} {{"},
        {"two line feeds", LogLevels::Info, [](LogRecord& r) { r.message = L"\n\n"; },
         L"[Info   ] [t       42] [M   123456] [Wrenlo::SetUserKey] \n\n"},
        {"lone line feed", LogLevels::Error, [](LogRecord& r) { r.message = L"\n"; }, L"\n"},
        {"empty message", LogLevels::Error, [](LogRecord& r) { r.message.clear(); }, L""},
        {"level None", LogLevels::None, [](LogRecord&) {}, L""},
        {"level Debug", LogLevels::Debug, [](LogRecord&) {}, L""},
        {"level out of range", 9, [](LogRecord&) {}, L""},
    };
    for (const Case& c : cases)
    {
        TemplateFormatter formatter;
        LogRecord record = MakeRecord(c.level, L"m");
        c.change(record);
        EXPECT_EQ(Format(formatter, record), c.expected) << c.name;
    }
}

TEST(TemplateFormatterTest, FieldsOfACustomTemplate)
{
    TemplateFormatter formatter(L"{file}|{line}|{fileline}|{function}|{process}|{datetime}|{level}|{message}");
    LogRecord record = MakeRecord(LogLevels::Error, L"m");
    record.location = SourceLocation(DisplayedFile, "Ns::Class::Method", 8);
    record.dateTime = DateTime(2024, 3, 5, 6, 7, 8, 0);
    EXPECT_EQ(Format(formatter, record),
              fmt::format(L"Plugins/Wrenlo/Private/Wrenlo.cpp|8|Plugins/Wrenlo/Private/Wrenlo.cpp(8)|Class::Method|{}|"
                          L"2024-03-05 06:07:08|Error|m",
                          GetCallingProcessId()));

    // A null file empties both {file} and {fileline}, yet {line} still prints 3. The separators
    // stay, because fields in braces are not dropped the way bracketed macros are.
    record.location = SourceLocation(nullptr, nullptr, 3);
    EXPECT_EQ(Format(formatter, record), fmt::format(L"|3|||{}|2024-03-05 06:07:08|Error|m", GetCallingProcessId()));
}

TEST(TemplateFormatterTest, FieldsReachedByTheirPlaceInTheArgumentList)
{
    // Argument 0 is the level width, then the fields in the order level, ticks, thread, process,
    // memory, file, line, fileline, function, this, context, message, datetime.
    const std::pair<const wchar_t*, std::wstring> cases[] = {
        {L"{3}|{4}|{6}|{8}|{12}", fmt::format(L"main|{}|Plugins/Wrenlo/Private/Wrenlo.cpp|"
                                              L"Plugins/Wrenlo/Private/Wrenlo.cpp(8)|m",
                                              GetCallingProcessId())},
        {L"{}|{}|{}|{}|{}", fmt::format(L"7|Info|42|main|{}", GetCallingProcessId())},
    };
    // In the automatic form the first {} takes argument 0, the level width 7, and the next four
    // give level, ticks, thread and process. Moving a field in the argument list would change what
    // such templates print.
    for (const auto& [text, expected] : cases)
    {
        TemplateFormatter formatter(text);
        LogRecord record = MakeRecord(LogLevels::Info, L"m");
        record.location = SourceLocation(DisplayedFile, "Ns::Class::Method", 8);
        EXPECT_EQ(Format(formatter, record), expected) << text;
    }
}

TEST(TemplateFormatterTest, ThreadPartAppearsOnEveryLineOnceAnotherThreadWasSeen)
{
    TemplateFormatter formatter;
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"a")),
              L"[Info   ] [t       42] [M   123456] [Wrenlo::SetUserKey] a");

    std::wstring workerLine;
    std::uint32_t workerId = 0;
    // The record needs the worker's own id, as MakeRecord fills in the main thread's. Joining in
    // the same statement keeps the formatter from being used by two threads at once and makes
    // workerLine ready to read.
    std::thread(
        [&]
        {
            LogRecord record = MakeRecord(LogLevels::Info, L"b");
            record.threadId = workerId = GetCallingThreadId();
            workerLine = Format(formatter, record);
        })
        .join();
    EXPECT_EQ(workerLine,
              fmt::format(L"[Info   ] [t       42] [tid {:<6}] [M   123456] [Wrenlo::SetUserKey] b", workerId));
    // From now on the main thread's lines carry the part too, with "main" padded to the same six
    // characters as an id.
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"c")),
              L"[Info   ] [t       42] [tid main  ] [M   123456] [Wrenlo::SetUserKey] c");

    // Four nulls bring back the default templates, and setting templates also makes the formatter
    // forget the other thread.
    formatter.SetTemplates(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"d")),
              L"[Info   ] [t       42] [M   123456] [Wrenlo::SetUserKey] d");
}

TEST(TemplateFormatterTest, ContextShowsTheTopOfTheThreadsStack)
{
    // The macro [context] gives the text in brackets with a space after it, or nothing when the
    // stack is empty; the field {context} gives the bare text.
    TemplateFormatter formatter(L"[context]{context}|{message}");
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"m")), L"|m");
    // The returned objects are held in variables so that their texts stay on the stack until the
    // test ends. Only the top one is shown, "inner" and not "outer".
    const auto outer = PushLogContext("outer");
    const auto inner = PushLogContext("inner");
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"m")), L"[inner] inner|m");
    // An empty text on top still is a context.
    const auto blank = PushLogContext("");
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"m")), L"[] |m");
}

TEST(TemplateFormatterTest, SpecificationsThatNameOtherFields)
{
    TemplateFormatter formatter(L"{message:>{line}}|{level:*^{0}}|{ticks:{memory}}|{{{message}}}");
    LogRecord record = MakeRecord(LogLevels::Info, L"m");
    record.location.line = 3;
    record.memoryKb = 4;
    EXPECT_EQ(Format(formatter, record), L"  m|*Info**|  42|{m}");
}

TEST(TemplateFormatterTest, WidthsAndAlignmentsFormatAsFmtDoes)
{
    // Values on both sides of each width, negative and widest numbers, and text wider than its width.
    struct Values
    {
        std::uint32_t ticks;
        std::int32_t line;
        const wchar_t* message;
    };
    // The numbers include both ends of the 32-bit ranges. "longer text" has 11 characters, so a
    // width of 6 leaves it whole, while a precision of 2 cuts it to "lo".
    const Values values[] = {{42, 7, L"m"}, {0, -12, L"\u00e9\u4e2d"}, {4294967295u, -2147483647 - 1, L"longer text"}};
    const wchar_t* const templates[] = {
        L"{ticks:3}|{ticks:<5}|{ticks:>12}|{ticks}|{line:4}|{line:<4}|{line}",
        L"{message:6}|{message:>6}|{message:<1}|{level:9}|{level:>{0}}",
        L"{ticks:05}|{message:*^7}|{ticks:x}|{line:+}|{message:.2}",
    };
    for (const wchar_t* text : templates)
        for (const Values& v : values)
        {
            TemplateFormatter formatter(text);
            LogRecord record = MakeRecord(LogLevels::Info, v.message);
            record.ticks = v.ticks;
            record.location.line = v.line;
            // The expected text comes from fmt itself, given the same template. The 7 stands in
            // place 0 for {level:>{0}}, and only the four fields that these templates name are
            // passed. The template is known only at run time, hence fmt::runtime.
            const std::wstring expected = fmt::format(
                fmt::runtime(std::wstring(text)), 7, fmt::arg(L"ticks", v.ticks), fmt::arg(L"line", v.line),
                fmt::arg(L"message", std::wstring_view(v.message)), fmt::arg(L"level", std::wstring_view(L"Info")));
            EXPECT_EQ(Format(formatter, record), expected) << text << " " << v.ticks;
        }
}

TEST(TemplateFormatterTest, ConstructorsFillLevelsTwoToFive)
{
    // The four arguments serve Error, Warning, Info and Verbose, in that order.
    TemplateFormatter perLevel("E {message}", "W {message}", "I {message}", "V {message}");
    // Indexed by level: 0, 1 and 6 have no template and give an empty line.
    const wchar_t* expected[] = {L"", L"", L"E m", L"W m", L"I m", L"V m", L""};
    for (LogLevel level = 0; level <= 6; ++level)
        EXPECT_EQ(Format(perLevel, MakeRecord(level, L"m")), expected[level]) << level;

    // A null argument leaves the default template for its level and does not silence it.
    TemplateFormatter defaults(nullptr, L"warn {message}", nullptr, nullptr);
    EXPECT_EQ(Format(defaults, MakeRecord(LogLevels::Warning, L"m")), L"warn m");
    EXPECT_EQ(Format(defaults, MakeRecord(LogLevels::Error, L"m")),
              L"[Error  ] [t       42] [M   123456] [Wrenlo::SetUserKey] error: m");

    // A narrow template is read in the ANSI code page, so the accented letter must arrive as one
    // wide character. A single template serves Verbose as well.
    const std::string narrowTemplate = std::string(Testing::AnsiSmallEAcute) + " {message}";
    TemplateFormatter narrow(narrowTemplate.c_str());
    EXPECT_EQ(Format(narrow, MakeRecord(LogLevels::Verbose, L"m")), L"\u00e9 m");
}

TEST(TemplateFormatterTest, InvalidTemplatesAreRejectedWhenSet)
{
    // In turn: an unknown field, an unclosed brace, a width taken from an argument past the end of
    // the list, a number format for the thread, which is text, and a macro inside braces.
    const wchar_t* invalid[] = {L"{unknown}", L"{message", L"{level:{20}}", L"[{thread:x}] {message}", L"{[memory]}"};
    for (const wchar_t* text : invalid)
    {
        EXPECT_THROW(TemplateFormatter{text}, std::invalid_argument);
        TemplateFormatter formatter(L"ok {message}");
        // The bad text stands in the second place, Warning's, so a Warning record then shows that
        // the rejected call left the earlier template in force.
        EXPECT_THROW(formatter.SetTemplates(nullptr, text, nullptr, nullptr), std::invalid_argument);
        EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Warning, L"m")), L"ok m");
    }
}

TEST(TemplateFormatterTest, MacrosThatFormOnlyAfterAnEarlierReplacementAreStillExpanded)
{
    // Removing "[fileline]" joins "[thr" and "ead]" into a macro that is replaced next.
    TemplateFormatter formatter(L"[thr[fileline]ead]{message}");
    // The joined macro is the thread part, which is empty while only the main thread has been
    // seen, so nothing but the message remains.
    EXPECT_EQ(Format(formatter, MakeRecord(LogLevels::Info, L"m")), L"m");
}

TEST(TemplateFormatterTest, PrefixedTemplates)
{
    // Error and Warning lines name their level after the prefix; Info and Verbose lines have only
    // the prefix and a colon.
    const auto formatter = MakeTemplateFormatter(L"Wrenlo");
    EXPECT_EQ(Format(*formatter, MakeRecord(LogLevels::Error, L"m")), L"Wrenlo Error: m");
    EXPECT_EQ(Format(*formatter, MakeRecord(LogLevels::Warning, L"m")), L"Wrenlo Warning: m");
    EXPECT_EQ(Format(*formatter, MakeRecord(LogLevels::Info, L"m")), L"Wrenlo: m");
    EXPECT_EQ(Format(*formatter, MakeRecord(LogLevels::Verbose, L"m")), L"Wrenlo: m");
    const auto context = PushLogContext("ctx");
    // The context goes between the prefix and the message.
    EXPECT_EQ(Format(*formatter, MakeRecord(LogLevels::Info, L"m")), L"Wrenlo: [ctx] m");
}

TEST(ShortenFunctionNameTest, KeepsTheLastTwoComponents)
{
    // The parameter list is cut off first, so "A::B::C(int)" counts as three names and keeps B and
    // C. A leading "::" has an empty name before it, which makes "::Global" two components and
    // leaves it whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Talvor::Log::Logger::Log", "Logger::Log"},
        {"A::B::C(int)", "B::C"},
        {"A::B", "A::B"},
        {"Function", "Function"},
        {"Function(int, char)", "Function"},
        {"::Global", "::Global"},
        {"", ""},
    };
    for (const auto& [name, shortened] : cases)
        EXPECT_EQ(ShortenFunctionName(name), shortened) << name;
    // A null name gives an empty text, so a record without a function needs no check before the
    // call.
    EXPECT_EQ(ShortenFunctionName(nullptr), "");
}

TEST(PrefixFormatterTest, PrefixesEveryMessageButEmptyLines)
{
    PrefixFormatter formatter("pre: ");
    // The prefix is put once before the whole message, not before each line: "\n\n" gets one. An
    // empty text and a lone line feed stay bare, as with TemplateFormatter.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"m", L"pre: m"}, {L"", L""}, {L"\n", L"\n"}, {L"\n\n", L"pre: \n\n"}};
    for (const auto& [message, expected] : cases)
    {
        LogRecord record;
        record.message = message;
        formatter.Modify(record);
        EXPECT_EQ(record.message, expected);
    }
}

} // namespace
