#include "NativeTools/Log/ILogger.h"
#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/SourceLocation.h"
#include "NativeTools/Platform/ProcessMemory.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/Tests/LogTestSupport.h"
#include "NativeTools/Timing.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Talvor;
using namespace Talvor::Log;
using Talvor::Testing::RecordingLogger;
using Talvor::Testing::ScopedGlobalLogger;

namespace
{

TEST(SourceLocationTest, DisplayFileSkipsTheBuildRootOfLongAbsolutePaths)
{
    struct Case
    {
        const char* file;
        std::size_t skipped; // characters left out of the display file
    };
    const Case cases[] = {
        {"Geometry/Native/Box.cpp", 0}, // relative
        {"/abc/de.cpp", 0},             // absolute, exactly 11 characters
        {"/abc/def.cpp", 11},           // absolute, 12 characters
        {"/work/main/NativeTools/Log/Logger.cpp", 11},
        {"relative/path/longer.cpp", 0},
    };
    for (const Case& c : cases)
    {
        const SourceLocation location(c.file, "f", 3);
        EXPECT_EQ(location.displayFile, c.file + c.skipped) << c.file;
        EXPECT_EQ(location.fullFile, c.file);
        EXPECT_EQ(location.line, 3);
        EXPECT_FALSE(location.isAssertion);
    }
    const SourceLocation none(nullptr, nullptr, 0);
    EXPECT_EQ(none.displayFile, nullptr);
    EXPECT_EQ(none.fullFile, nullptr);
}

namespace Names
{
struct Widget
{
    const char* Method() const { return TALVOR_FUNCTION_NAME; }
    const char* operator()(int) { return TALVOR_FUNCTION_NAME; }
    template <typename T>
    static const char* Generic(T)
    {
        return TALVOR_FUNCTION_NAME;
    }
};
const char* FreeFunction(const std::string&)
{
    return TALVOR_FUNCTION_NAME;
}
} // namespace Names

TEST(SourceLocationTest, CallSiteNamesTheQualifiedFunctionWithoutParameters)
{
    Names::Widget widget;
    EXPECT_STREQ(widget.Method(), "{anonymous}::Names::Widget::Method");
    EXPECT_STREQ(widget(1), "{anonymous}::Names::Widget::operator()");
    EXPECT_STREQ(Names::Widget::Generic(2.0), "{anonymous}::Names::Widget::Generic");
    EXPECT_STREQ(Names::FreeFunction({}), "{anonymous}::Names::FreeFunction");

    const SourceLocation here = TALVOR_SOURCE_LOCATION();
    EXPECT_EQ(here.line, __LINE__ - 1);
    EXPECT_STREQ(here.fullFile, __FILE__);
    EXPECT_NE(std::strstr(here.function, "CallSiteNamesTheQualifiedFunctionWithoutParameters"), nullptr);
}

TEST(LogLevelTest, ParseMatchesNamePrefixesIgnoringCase)
{
    const std::pair<const char*, LogLevel> cases[] = {
        {"n", 1},     {"e", 2},         {"w", 3}, {"INFO", 4},   {"verb", 5}, {"DEBUG", 6},
        {"Debug", 6}, {"Undefined", 0}, {"", 0},  {"Errors", 0}, {"x", 0},    {"ee", 0},
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(ParseLogLevel(text), level) << text;
}

TEST(LogLevelTest, NamesCoverLevelsZeroToSix)
{
    const char* names[] = {"Undefined", "None", "Error", "Warning", "Info", "Verbose", "Debug"};
    for (LogLevel level = 0; level <= 6; ++level)
        EXPECT_STREQ(GetLogLevelName(level), names[level]);
    EXPECT_STREQ(GetLogLevelName(7), "Undefined");
    EXPECT_STREQ(GetLogLevelName(-1), "Undefined");
}

TEST(ILoggerTest, ThresholdDefaultsToInfo)
{
    EXPECT_EQ(RecordingLogger(0).GetLevel(), LogLevels::Info);
    EXPECT_EQ(RecordingLogger(-3).GetLevel(), LogLevels::Info);
    EXPECT_EQ(RecordingLogger(6).GetLevel(), 6);
    EXPECT_EQ(RecordingLogger(1).GetLevel(), 1);
}

TEST(ILoggerTest, LogMessageStampsTheRecord)
{
    const Platform::ProcessMemoryCounters counters{10485760, 4096};
    Platform::SetProcessMemoryCountersForTesting(&counters);
    RecordingLogger logger;
    SleepMilliseconds(60);
    const SourceLocation location("/work/main/Some/File.cpp", "Ns::Class::Method", 42);
    logger.LogMessage(LogLevels::Warning, std::string("caf") + Testing::AnsiSmallEAcute, location, 77);
    Platform::SetProcessMemoryCountersForTesting(nullptr);

    ASSERT_EQ(logger.records.size(), 1u);
    const LogRecord& record = logger.records[0];
    EXPECT_EQ(record.level, LogLevels::Warning);
    EXPECT_EQ(record.message, L"caf\u00e9");
    EXPECT_GE(record.ticks, 60u);
    EXPECT_LT(record.ticks, 5000u);
    EXPECT_EQ(record.threadId, GetCallingThreadId());
    EXPECT_EQ(record.memoryKb, 10240u);
    EXPECT_EQ(record.location.displayFile, location.displayFile);
    EXPECT_EQ(record.location.function, location.function);
    EXPECT_EQ(record.location.line, 42);
    EXPECT_FALSE(record.dateTime.IsEmpty());
    EXPECT_EQ(record.dateTime.isUtc, 0);
    EXPECT_EQ(record.thisValue, 77u);

    logger.LogMessageWide(LogLevels::Info, L"wide \u4e2d", location, 1);
    ASSERT_EQ(logger.records.size(), 2u);
    EXPECT_EQ(logger.records[1].message, L"wide \u4e2d");
    EXPECT_EQ(logger.records[1].thisValue, 1u);
}

TEST(ILoggerTest, LogMessageNeverThrowsIntoTheCaller)
{
    class ThrowingLogger final : public ILogger
    {
    public:
        ThrowingLogger() : ILogger(LogLevels::Debug) {}
        void Log(LogRecord&) override { throw std::runtime_error("broken"); }
    } logger;
    const SourceLocation location(nullptr, nullptr, 0);
    EXPECT_NO_THROW(logger.LogMessage(LogLevels::Error, "x", location, 1));
    EXPECT_NO_THROW(logger.LogMessageWide(LogLevels::Error, L"x", location, 1));
}

struct CountedFormatting
{
    int* count;
};

} // namespace

template <>
struct fmt::formatter<CountedFormatting> : fmt::formatter<int>
{
    template <typename Context>
    auto format(const CountedFormatting& value, Context& context) const
    {
        return fmt::formatter<int>::format(++*value.count, context);
    }
};

namespace
{

TEST(LogMacrosTest, SuppressedCallsAreNotFormatted)
{
    RecordingLogger logger(LogLevels::Warning);
    ScopedGlobalLogger global(&logger);
    int formatted = 0;
    TALVOR_LOG_INFO("value {}", CountedFormatting{&formatted});
    TALVOR_LOG_VERBOSE("value {}", CountedFormatting{&formatted});
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(logger.records.empty());

    TALVOR_LOG_WARNING("value {}", CountedFormatting{&formatted});
    EXPECT_EQ(formatted, 1);
    ASSERT_EQ(logger.records.size(), 1u);
    EXPECT_EQ(logger.records[0].message, L"value 1");
    EXPECT_EQ(logger.records[0].level, LogLevels::Warning);
    EXPECT_EQ(logger.records[0].thisValue, 1u);
    EXPECT_NE(std::strstr(logger.records[0].location.function, "SuppressedCallsAreNotFormatted"), nullptr);
}

TEST(LogMacrosTest, WideFormatStringsLogWideText)
{
    RecordingLogger logger(LogLevels::Info);
    ScopedGlobalLogger global(&logger);
    TALVOR_LOG_ERROR(L"{} \u00e9 {}", 1, L"\u4e2d");
    TALVOR_LOG_INFO("plain");
    EXPECT_FALSE(TALVOR_LOG_ENABLED(LogLevels::Verbose));
    ASSERT_EQ(logger.records.size(), 2u);
    EXPECT_EQ(logger.records[0].message, L"1 \u00e9 \u4e2d");
    EXPECT_EQ(logger.records[1].message, L"plain");
}

} // namespace
