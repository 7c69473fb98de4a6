/*
 * Tests how an assertion failure travels from ReportAssertionFailure or the macros through an
 * AssertionHandler to its logger and its hook. The fixture joins a recording logger with a hook
 * that notes each call, so a test can compare what was counted, logged and hooked. Later tests use
 * loggers and hooks that call back into the handler, then cover the process-wide handler, the text
 * helpers, the throwing functions and the macros. Hooks get no context argument, so they share
 * results through globals that the tests set or clear around each run.
 */
#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Tests/LogTestSupport.h"
#include "NativeTools/TextConversions.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Talvor;
using namespace Talvor::Log;
using namespace Talvor::Testing;

namespace
{

const char* const File = "/work/main/Geometry/Native/Box.cpp";
// The extra \0 gives this literal other contents than File, so the two are not folded into one
// object, while as C strings they compare equal.
const char* const SameTextOtherAddress = "/work/main/Geometry/Native/Box.cpp\0";

struct HookCall
{
    std::string text;
    int count;
    std::string expression;
};
std::vector<HookCall> hookCalls;

void RecordHook(const AssertionFailure& failure, const char* text)
{
    hookCalls.push_back({text, failure.count, failure.expression ? failure.expression.get() : ""});
}

std::vector<std::string> LoggedTexts(RecordingLogger& logger)
{
    std::vector<std::string> texts;
    for (const LogRecord& record : logger.Records())
        texts.push_back(Utf16ToUtf8(record.message));
    return texts;
}

class AssertionHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override { hookCalls.clear(); }

    // The function name is fixed, so calls can differ only in file pointer, line, expression and
    // message.
    void Fail(int line, const char* expression, const char* message = nullptr, const char* file = File)
    {
        ReportAssertionFailure(&handler_, SourceLocation(file, "Talvor::Geometry::Box::dim", line), expression,
                               message);
    }

    // Declared before the handler that points to it, and therefore destroyed after it.
    RecordingLogger logger_{LogLevels::Verbose};
    AssertionHandler handler_{&logger_, RecordHook};
};

// Twelve failures at one site raise the total to 12, but logger and hook hear of the first nine
// only. The count appears in the text from the second report on, and the stack trace goes with the
// first one, in the logged text but not in the hook's.
TEST_F(AssertionHandlerTest, ReportsASiteNineTimesAndThenOnlyCountsIt)
{
    for (int i = 0; i < 12; ++i)
        Fail(10, "i < n");
    EXPECT_EQ(handler_.GetTotalFailureCount(), 12);
    const auto texts = LoggedTexts(logger_);
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0].substr(0, texts[0].find('\n')), "Assert failed: i < n");
    EXPECT_NE(texts[0].find("\nStack trace:\n"), std::string::npos);
    EXPECT_EQ(texts[1], "Assert failed (2): i < n");
    EXPECT_EQ(texts[8], "Assert failed (9): i < n");
    ASSERT_EQ(hookCalls.size(), 9u);
    EXPECT_EQ(hookCalls[0].text, "Assert failed: i < n");
    EXPECT_EQ(hookCalls[8].count, 9);

    const LogRecord record = logger_.Records()[0];
    EXPECT_EQ(record.level, LogLevels::Error);
    EXPECT_EQ(record.location.line, 10);
    EXPECT_TRUE(record.location.isAssertion);
    EXPECT_EQ(record.thisValue, 1u);
}

// The four calls use different lines, so each is a new site and no text carries a count. The comma
// appears only when expression and message both hold text; a null expression and an empty message
// count as absent.
TEST_F(AssertionHandlerTest, ReportTextsOfExpressionAndMessage)
{
    Fail(1, "i < n", "bad index");
    Fail(2, nullptr, "bad index");
    Fail(3, "", "");
    Fail(4, "i < n", "");
    const std::vector<std::string> expected = {"Assert failed: i < n, bad index", "Assert failed: bad index",
                                               "Assert failed", "Assert failed: i < n"};
    ASSERT_EQ(hookCalls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(hookCalls[i].text, expected[i]);
}

TEST_F(AssertionHandlerTest, SitesDifferByFilePointerLineExpressionAndMessage)
{
    Fail(5, "x", "one");
    Fail(5, "x", "two");                       // another message
    Fail(5, "x", "one", SameTextOtherAddress); // equal file text at another address
    Fail(6, "x", "one");                       // another line
    Fail(5, "y", "one");                       // another expression
    Fail(5, "x", "one");                       // the first site again
    ASSERT_EQ(hookCalls.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(hookCalls[i].count, 1) << i;
    // The sixth call matches the first in all four parts and so continues its count.
    EXPECT_EQ(hookCalls[5].count, 2);

    // A null text and an empty one are the same.
    Fail(7, "z", nullptr);
    Fail(7, "z", "");
    EXPECT_EQ(hookCalls.back().count, 2);
}

TEST_F(AssertionHandlerTest, EleventhSiteEvictsTheOldestWhichThenCountsAsNew)
{
    for (int line = 1; line <= 10; ++line)
        Fail(line, "x");
    Fail(1, "x");
    EXPECT_EQ(hookCalls.back().count, 2);
    Fail(11, "x"); // evicts line 1, the oldest
    ASSERT_NE(handler_.GetLastFailure(), nullptr);
    EXPECT_EQ(handler_.GetLastFailure()->location.line, 11);

    Fail(1, "x");
    EXPECT_EQ(hookCalls.back().count, 1);
    const auto texts = LoggedTexts(logger_);
    EXPECT_NE(texts.back().find("\nStack trace:\n"), std::string::npos);
    Fail(3, "x"); // line 2 went out when line 1 came back
    EXPECT_EQ(hookCalls.back().count, 2);
    Fail(2, "x");
    EXPECT_EQ(hookCalls.back().count, 1);
    EXPECT_EQ(handler_.GetTotalFailureCount(), 15);
}

TEST_F(AssertionHandlerTest, ResetForgetsSitesAndCounts)
{
    Fail(1, "x");
    Fail(1, "x");
    handler_.Reset();
    EXPECT_EQ(handler_.GetTotalFailureCount(), 0);
    EXPECT_EQ(handler_.GetLastFailure(), nullptr);
    Fail(1, "x");
    EXPECT_EQ(hookCalls.back().count, 1);
}

// Off the thread that runs the test, a failure still reaches the logger but not the hook. The join
// ends the worker before the checks read what it recorded.
TEST_F(AssertionHandlerTest, WorkerThreadFailuresAreLoggedButNeverHooked)
{
    std::thread([&] { Fail(1, "worker"); }).join();
    EXPECT_EQ(LoggedTexts(logger_).size(), 1u);
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(AssertionHandlerTest, LoggerAtThresholdNoneLogsNothingButTheHookStillRuns)
{
    RecordingLogger silent(LogLevels::None);
    AssertionHandler handler(&silent, RecordHook);
    ReportAssertionFailure(&handler, SourceLocation(File, "f", 1), "x", nullptr);
    EXPECT_TRUE(silent.Records().empty());
    ASSERT_EQ(hookCalls.size(), 1u);
    EXPECT_EQ(hookCalls[0].text, "Assert failed: x");
}

// SetHook returns the hook it replaces. A null hook switches the callback off and leaves logging
// as it was.
TEST_F(AssertionHandlerTest, HookCanBeReplaced)
{
    EXPECT_EQ(handler_.GetHook(), &RecordHook);
    EXPECT_EQ(handler_.SetHook(nullptr), &RecordHook);
    Fail(1, "x");
    EXPECT_TRUE(hookCalls.empty());
    EXPECT_EQ(LoggedTexts(logger_).size(), 1u);
}

// The handler that the callbacks below report to or query. It points to a test's local variable,
// so each test sets it before the first report and resets it to null at the end.
AssertionHandler* nestedTarget = nullptr;

// Fails once more from within a report; if nested failures were hooked too, this would recurse
// without end.
void ReportingHook(const AssertionFailure&, const char*)
{
    ReportAssertionFailure(nestedTarget, SourceLocation(File, "hook", 99), "inside the hook", nullptr);
}

class ReportingLogger final : public ILogger
{
public:
    ReportingLogger() : ILogger(LogLevels::Verbose) {}
    void Log(LogRecord&) override
    {
        ++calls;
        ReportAssertionFailure(nestedTarget, SourceLocation(File, "writer", 98), "inside the writer", nullptr);
    }
    int calls = 0;
};

TEST(AssertionHandlerNestingTest, FailuresInsideAReportAreCountedWithoutDeadlock)
{
    ReportingLogger logger;
    AssertionHandler handler(&logger, ReportingHook);
    nestedTarget = &handler;
    ReportAssertionFailure(&handler, SourceLocation(File, "f", 1), "outer", nullptr);
    EXPECT_EQ(logger.calls, 1);
    EXPECT_EQ(handler.GetTotalFailureCount(), 3);
    ASSERT_NE(handler.GetLastFailure(), nullptr);
    EXPECT_EQ(handler.GetLastFailure()->location.line, 1);

    // The handler is free again afterwards, also from another thread.
    std::thread([&] { ReportAssertionFailure(&handler, SourceLocation(File, "f", 2), "later", nullptr); }).join();
    EXPECT_EQ(handler.GetTotalFailureCount(), 5);
    nestedTarget = nullptr;
}

struct SeenInsideTheHook
{
    std::int32_t total = 0;
    int lastLine = 0;
    AssertionHook hook = nullptr;
};
SeenInsideTheHook seenInsideTheHook;

// These calls would deadlock if the handler held a non-recursive lock while it ran the hook.
// SetHook puts back the hook already in place, so the handler stays as it was; Reset comes last
// because it clears what the lines above read.
void QueryingHook(const AssertionFailure&, const char*)
{
    seenInsideTheHook.total = nestedTarget->GetTotalFailureCount();
    seenInsideTheHook.lastLine = nestedTarget->GetLastFailure()->location.line;
    seenInsideTheHook.hook = nestedTarget->SetHook(nestedTarget->GetHook());
    nestedTarget->Reset();
}

TEST(AssertionHandlerNestingTest, TheHookMayUseTheHandlerItReportsFor)
{
    RecordingLogger logger;
    AssertionHandler handler(&logger, QueryingHook);
    nestedTarget = &handler;
    ReportAssertionFailure(&handler, SourceLocation(File, "f", 1), "first", nullptr);
    ReportAssertionFailure(&handler, SourceLocation(File, "f", 2), "second", nullptr);
    EXPECT_EQ(seenInsideTheHook.total, 1); // the hook reset the handler after the first report
    EXPECT_EQ(seenInsideTheHook.lastLine, 2);
    EXPECT_EQ(seenInsideTheHook.hook, &QueryingHook);
    EXPECT_EQ(handler.GetHook(), &QueryingHook);
    EXPECT_EQ(handler.GetTotalFailureCount(), 0);
    EXPECT_EQ(logger.Records().size(), 2u);
    nestedTarget = nullptr;
}

// A handler without a logger of its own looks up the global one at each report, not once at
// construction: the same handler writes first to the debug output and then to the logger installed
// later.
TEST(AssertionHandlerLoggerTest, NullLoggerFollowsTheGlobalLoggerAtEachReport)
{
    AssertionHandler handler(nullptr, nullptr);
    {
        DebugOutputCapture output;
        ReportAssertionFailure(&handler, SourceLocation(File, "f", 12), "early", nullptr);
        EXPECT_EQ(output.Text().rfind("Geometry/Native/Box.cpp(12): error: Assert failed: early\nStack trace:\n", 0),
                  0u)
            << output.Text();
    }
    RecordingLogger installed;
    ScopedGlobalLogger global(&installed);
    DebugOutputCapture output;
    ReportAssertionFailure(&handler, SourceLocation(File, "f", 13), "late", nullptr);
    EXPECT_EQ(output.Text(), "");
    ASSERT_EQ(installed.Records().size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(installed.Records()[0].message).rfind("Assert failed: late\n", 0), 0u);
}

TEST(AssertionHandlerDefaultsTest, ProcessWideHandlerIsTheDefaultOneWithThePrintingHook)
{
    EXPECT_EQ(GetAssertionHandler(), &GetDefaultAssertionHandler());
    EXPECT_EQ(GetDefaultAssertionHandler().GetHook(), &PrintAssertionFailure);
    EXPECT_NO_THROW(ReportAssertionFailure(nullptr, SourceLocation(File, "f", 1), "ignored", nullptr));
}

TEST(AssertionHandlerDefaultsTest, PrintAssertionFailureWritesPrefixAndText)
{
    AssertionFailure failure;
    failure.location = SourceLocation(File, "f", 12);
    ::testing::internal::CaptureStdout();
    PrintAssertionFailure(failure, "Assert failed: x");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(File) + "(12): error: Assert failed: x\n");
}

// A null kind reads as error. A missing file still gives a prefix as long as the function is
// known; with neither, the prefix is empty.
TEST(SourceLocationPrefixTest, FullFileLineAndKind)
{
    EXPECT_EQ(SourceLocation(File, "f", 12).FormatPrefix(nullptr), std::string(File) + "(12): error: ");
    EXPECT_EQ(SourceLocation("a.cpp", nullptr, 3).FormatPrefix("warning"), "a.cpp(3): warning: ");
    EXPECT_EQ(SourceLocation(nullptr, "f", 4).FormatPrefix(nullptr), "(4): error: ");
    EXPECT_EQ(SourceLocation(nullptr, nullptr, 5).FormatPrefix(nullptr), "");
}

TEST(AssertionTextsTest, CompareTextsTreatsNullAsEmpty)
{
    const std::tuple<const char*, const char*, int> cases[] = {
        {nullptr, nullptr, 0}, {nullptr, "", 0}, {"", nullptr, 0}, {nullptr, "a", -1}, {"a", "", 1},
        {"a", "a", 0},         {"a", "b", -1},   {"ab", "a", 1},   {"a", "ab", -1},
    };
    for (const auto& [a, b, order] : cases)
        EXPECT_EQ(CompareTexts(a, b), order) << (a ? a : "null") << " vs " << (b ? b : "null");
    EXPECT_TRUE(IsEmptyText(nullptr));
    EXPECT_TRUE(IsEmptyText(""));
    EXPECT_FALSE(IsEmptyText("x"));
    // The view is cut to two characters, so the copy must follow the view's length and add its own
    // terminator.
    EXPECT_STREQ(MakeSharedText(std::string_view("abc", 2)).get(), "ab");
}

// The message becomes the exception's text, and the expression stands in when the message is
// empty. The report is made before the throw, so the capture counts the first three failures
// although each call leaves by exception.
TEST(ThrowAssertionFailureTest, ReportsThenThrowsTheMessageOrTheExpression)
{
    AssertionCapture capture;
    const SourceLocation location(File, "f", 21);
    try
    {
        ThrowAssertionFailure("mesh != nullptr", "", location);
        FAIL();
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "mesh != nullptr");
    }
    try
    {
        ThrowAssertionFailure("mesh != nullptr", "no mesh", location);
        FAIL();
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "no mesh");
    }
    EXPECT_THROW(ThrowInvalidArgument("!from.empty()", "", location), std::invalid_argument);
    EXPECT_EQ(capture.GetCount(), 3);
    EXPECT_TRUE(capture.HasFailure("Assert failed: mesh != nullptr, no mesh"));
    EXPECT_TRUE(capture.HasFailure("!from.empty()"));

    // Also once the site is no longer reported.
    for (int i = 0; i < 12; ++i)
        EXPECT_THROW(ThrowAssertionFailure("again", "", location), std::logic_error);

    // With both texts null there must still be an exception, although std::logic_error cannot be
    // built from a null pointer.
    EXPECT_THROW(ThrowLogicError(nullptr, nullptr), std::logic_error);
    try
    {
        ThrowInvalidArgumentError(nullptr, "why");
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "why");
    }
}

int checkedIndexAssertLine = 0;

int CheckedIndex(int i, int n)
{
    // The first assertion has to stay on the line right after this one; anything put between them
    // makes the recorded line wrong.
    checkedIndexAssertLine = __LINE__ + 1;
    TALVOR_ASSERT(i < n);
    TALVOR_ASSERT_MESSAGE(i >= 0, "negative index");
    TALVOR_REQUIRE(n > 0, "empty range");
    return i;
}

// Traced through: (1, 2) passes; (-1, 2) fails i >= 0; (5, 2) fails i < n; (0, 0) fails i < n and
// then n > 0, which throws. That makes four failures, and the plain assertions let the function go
// on and return its argument.
TEST(AssertionMacrosTest, ReportAtTheCallSiteAndThrowForPreconditions)
{
    AssertionCapture capture;
    EXPECT_EQ(CheckedIndex(1, 2), 1);
    EXPECT_EQ(capture.GetCount(), 0);
    EXPECT_EQ(CheckedIndex(-1, 2), -1);
    EXPECT_EQ(CheckedIndex(5, 2), 5);
    EXPECT_THROW(CheckedIndex(0, 0), std::logic_error);
    EXPECT_EQ(capture.GetCount(), 4);
    const auto failures = capture.GetFailures();
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0].text, "Assert failed: i >= 0, negative index");
    EXPECT_EQ(failures[1].text, "Assert failed: i < n");
    EXPECT_EQ(failures[3].text, "Assert failed: n > 0, empty range");
    EXPECT_EQ(failures[1].function, "{anonymous}::CheckedIndex");
    EXPECT_EQ(failures[1].file, SourceLocation(__FILE__, nullptr, 0).displayFile);
    EXPECT_EQ(failures[1].line, checkedIndexAssertLine);

    capture.Clear();
    EXPECT_EQ(capture.GetCount(), 0);
    EXPECT_TRUE(capture.GetFailures().empty());
}

// Captures nest like a stack: the failure goes to the innermost one only, and each hands back the
// handler it found when its scope ends.
TEST(AssertionCaptureScopeTest, RestoresTheHandlerThatWasCurrent)
{
    AssertionHandler* before = GetAssertionHandler();
    {
        AssertionCapture outer;
        {
            AssertionCapture inner;
            TALVOR_ASSERT(false);
            EXPECT_EQ(inner.GetCount(), 1);
        }
        EXPECT_EQ(outer.GetCount(), 0);
    }
    EXPECT_EQ(GetAssertionHandler(), before);
}

} // namespace
