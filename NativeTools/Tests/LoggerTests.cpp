/*
 * Follows a log call through the loggers: a Logger drops records too detailed for its level, lets
 * its modifiers change the message and then calls its writers, while a LoggerAggregator passes one
 * record to several child loggers and puts the message back. Further tests cover the replaceable
 * global logger with its two built-in loggers, and the context stack of each thread. Recording
 * helpers keep the messages they receive, and a trace vector shared between them shows the order
 * of calls across objects.
 */
#include "NativeTools/Log/FileWriter.h"
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/LogContext.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/Logger.h"
#include "NativeTools/Log/LoggerAggregator.h"
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/Tests/LogTestSupport.h"
#include "NativeTools/Tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace Talvor;
using namespace Talvor::Log;
using namespace Talvor::Testing;

namespace
{

LogRecord MakeRecord(LogLevel level, const wchar_t* message)
{
    LogRecord record;
    record.level = level;
    record.message = message;
    return record;
}

TEST(LoggerTest, PassingRecordRunsModifiersLastAddedFirstThenWritersInOrder)
{
    // Declared before the helpers that keep its address, so it outlives them.
    std::vector<std::string> trace;
    auto first = std::make_shared<RecordingWriter>(&trace, "writer 1");
    auto second = std::make_shared<RecordingWriter>(&trace, "writer 2");
    Logger logger(LogLevels::Info);
    logger.AddModifier(std::make_shared<AppendingModifier>(L"+a", &trace, "modifier a"))
        .AddModifier(std::make_shared<AppendingModifier>(L"+b", &trace, "modifier b"))
        .AddWriter(first)
        .AddWriter(second);

    // Verbose is more detailed than the logger's Info, so the record is turned away before any
    // modifier runs: the trace stays empty and the message is still "m".
    LogRecord verbose = MakeRecord(LogLevels::Verbose, L"m");
    logger.Log(verbose);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(verbose.message, L"m");

    LogRecord info = MakeRecord(LogLevels::Info, L"m");
    logger.Log(info);
    // Modifier b was added last and runs first, so the message goes from "m" to "m+b" to "m+b+a".
    // Both writers run after that and see the same final text.
    EXPECT_EQ(trace, (std::vector<std::string>{"modifier b", "modifier a", "writer 1", "writer 2"}));
    EXPECT_EQ(first->messages, std::vector<std::wstring>{L"m+b+a"});
    EXPECT_EQ(second->messages, std::vector<std::wstring>{L"m+b+a"});
}

TEST(LoggerTest, CopySharesModifiersAndWriters)
{
    auto writer = std::make_shared<RecordingWriter>();
    Logger original(LogLevels::Error);
    original.AddModifier(std::make_shared<AppendingModifier>(L"!")).AddWriter(writer);
    Logger copy(original);
    EXPECT_EQ(copy.GetLevel(), LogLevels::Error);
    LogRecord record = MakeRecord(LogLevels::Error, L"x");
    copy.Log(record);
    // The record went to the copy, yet it arrives at the writer added to the original, changed by
    // the original's modifier: copying a Logger shares these objects and does not clone them.
    EXPECT_EQ(writer->messages, std::vector<std::wstring>{L"x!"});
}

TEST(LoggerTest, AddWriterWithPathWritesTheFirstLineAtOnce)
{
    ScratchFolder folder;
    Logger logger(LogLevels::Info);
    logger.AddWriter(folder.Wide("log.txt"), false, "first line");
    // The logger is still alive at this point, so the line must already have left its buffers to
    // be seen here. No record has been logged.
    std::ifstream file(folder.Narrow("log.txt"), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    EXPECT_EQ(bytes.str(), std::string("first line") + Platform::LineEnd);
}

TEST(LoggerAggregatorTest, EachChildSeesTheIncomingMessageAndTheRecordLeavesUnchanged)
{
    auto strictWriter = std::make_shared<RecordingWriter>();
    auto verboseWriter = std::make_shared<RecordingWriter>();
    Logger strict(LogLevels::Error);
    strict.AddModifier(std::make_shared<AppendingModifier>(L" strict")).AddWriter(strictWriter);
    Logger verbose(LogLevels::Verbose);
    verbose.AddModifier(std::make_shared<AppendingModifier>(L" verbose")).AddWriter(verboseWriter);
    Logger other(LogLevels::Verbose);
    auto otherWriter = std::make_shared<RecordingWriter>();
    other.AddModifier(std::make_shared<AppendingModifier>(L" other")).AddWriter(otherWriter);

    LoggerAggregator aggregator(&verbose, &strict, &other);
    // The aggregator reports the most detailed level among its children, here Verbose from
    // Verbose, Error and Verbose. A stricter value would let callers drop records that a child
    // still wants.
    EXPECT_EQ(aggregator.GetLevel(), LogLevels::Verbose);

    LogRecord record = MakeRecord(LogLevels::Info, L"m");
    aggregator.Log(record);
    EXPECT_TRUE(strictWriter->messages.empty());
    EXPECT_EQ(verboseWriter->messages, std::vector<std::wstring>{L"m verbose"});
    // This logger runs after the verbose one, whose modifier had turned the message into "m
    // verbose". Seeing "m other" and not "m verbose other" proves that the message is put back
    // between children.
    EXPECT_EQ(otherWriter->messages, std::vector<std::wstring>{L"m other"});
    EXPECT_EQ(record.message, L"m");

    // Debug is one step more detailed than Verbose, so no child takes it and the count stays at
    // the one message from before.
    LogRecord debug = MakeRecord(LogLevels::Debug, L"d");
    aggregator.Log(debug);
    EXPECT_EQ(verboseWriter->messages.size(), 1u);
}

TEST(LoggerAggregatorTest, NullChildrenAreSkippedAndMoreCanBeAdded)
{
    std::vector<std::string> trace;
    Logger a(LogLevels::Info), b(LogLevels::Info), c(LogLevels::Info);
    a.AddWriter(std::make_shared<RecordingWriter>(&trace, "a"));
    b.AddWriter(std::make_shared<RecordingWriter>(&trace, "b"));
    c.AddWriter(std::make_shared<RecordingWriter>(&trace, "c"));
    // A null does not end the list: b comes after one and is still called.
    LoggerAggregator aggregator(&a, nullptr, &b, nullptr, nullptr);
    LogRecord record = MakeRecord(LogLevels::Info, L"m");
    aggregator.Log(record);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));

    // Beyond the five of the constructor.
    LoggerAggregator wide(&a, &a, &a, &a, &a);
    // The same logger may be listed more than once and is then called once per entry, which gives
    // five times "a" before "c".
    wide.AddLogger(&c);
    // Adding null is accepted and leaves the list as it was.
    wide.AddLogger(nullptr);
    trace.clear();
    wide.Log(record);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "a", "a", "a", "a", "c"}));
}

TEST(LoggerAggregatorTest, ThrowingChildLeavesTheMessageRestoredAndLogCallsDoNotThrow)
{
    Logger throwing(LogLevels::Info);
    // The modifier runs before the writer throws, so at that moment the message is "m changed".
    // Only a restore that also runs during unwinding brings back the "m" expected below.
    throwing.AddModifier(std::make_shared<AppendingModifier>(L" changed"))
        .AddWriter(std::make_shared<ThrowingWriter>());
    auto afterWriter = std::make_shared<RecordingWriter>();
    Logger after(LogLevels::Info);
    after.AddWriter(afterWriter);
    LoggerAggregator aggregator(&throwing, &after);

    LogRecord record = MakeRecord(LogLevels::Info, L"m");
    EXPECT_THROW(aggregator.Log(record), std::runtime_error);
    EXPECT_EQ(record.message, L"m");

    const SourceLocation location(nullptr, nullptr, 0);
    // Log lets the writer's exception out, but LogMessage holds it back, so a log statement cannot
    // break the code around it. The location with null names is accepted as well.
    EXPECT_NO_THROW(aggregator.LogMessage(LogLevels::Info, "m", location, 1));
}

TEST(GlobalLoggerTest, NullRestoresTheDefaultLogger)
{
    RecordingLogger logger;
    ScopedGlobalLogger scope(&logger);
    EXPECT_EQ(GetGlobalLogger(), &logger);
    // Null does not leave the program without a logger: GetGlobalLogger goes back to the default
    // one.
    SetGlobalLogger(nullptr);
    EXPECT_EQ(GetGlobalLogger(), GetDefaultLogger());
    EXPECT_NE(GetDefaultLogger(), GetDiagnosticLogger());
}

TEST(GlobalLoggerTest, LevelTestFollowsTheInstalledLoggerAndAssignmentsToIt)
{
    Logger verbose(LogLevels::Verbose);
    Logger errors(LogLevels::Error);
    {
        ScopedGlobalLogger scope(&verbose);
        EXPECT_TRUE(IsGlobalLevelEnabled(LogLevels::Verbose));
        EXPECT_FALSE(IsGlobalLevelEnabled(LogLevels::Debug));
        // The installed pointer stays the same while the object behind it changes its level. A
        // level remembered when the logger was installed would now be stale, so the assignment
        // itself has to update the level test.
        verbose = errors;
        EXPECT_TRUE(IsGlobalLevelEnabled(LogLevels::Error));
        EXPECT_FALSE(IsGlobalLevelEnabled(LogLevels::Warning));
        // Another logger changing leaves the test alone.
        errors = Logger(LogLevels::Debug);
        // The assignment above copied the Error level into verbose and made no lasting tie to
        // errors, so raising errors to Debug does not enable Warning here.
        EXPECT_FALSE(IsGlobalLevelEnabled(LogLevels::Warning));
        SetGlobalLogger(nullptr);
        // Null has installed the default logger, whose level is Info.
        EXPECT_TRUE(IsGlobalLevelEnabled(LogLevels::Info));
        EXPECT_FALSE(IsGlobalLevelEnabled(LogLevels::Verbose));
    }
    // After the scope the test does not assume which logger is installed; it checks the rule
    // instead. Levels are ordered by detail, and one is enabled when the logger's own level is at
    // least as high.
    EXPECT_EQ(IsGlobalLevelEnabled(LogLevels::Verbose), GetGlobalLogger()->GetLevel() >= LogLevels::Verbose);
}

TEST(GlobalLoggerTest, DefaultLoggerWritesInfoLinesToTheDebuggerOutput)
{
    DebugOutputCapture output;
    const SourceLocation location("/work/main/Some/File.cpp", "A::B", 7);
    Logger* logger = GetDefaultLogger();
    EXPECT_EQ(logger->GetLevel(), LogLevels::Info);
    logger->LogMessage(LogLevels::Info, "Ready", location, 1);
    logger->LogMessage(LogLevels::Verbose, "dropped", location, 1);
    // The level name is padded to seven characters, "Info" plus three blanks, and the location
    // does not appear. The Verbose line is missing because the default logger stops at Info.
    EXPECT_EQ(output.Text(), "[Info   ] Ready\n");
}

TEST(GlobalLoggerTest, DiagnosticLoggerWritesFileAndLineBeforeTheMessage)
{
    DebugOutputCapture output;
    const SourceLocation location("/work/main/Some/File.cpp", "A::B", 12);
    Logger* logger = GetDiagnosticLogger();
    EXPECT_EQ(logger->GetLevel(), LogLevels::Info);
    logger->LogMessage(LogLevels::Error, "broken", location, 1);
    // This format puts a shortened path and the line number first and writes the level as a lower
    // case word.
    EXPECT_EQ(output.Text(), "Some/File.cpp(12): error: broken\n");
}

TEST(LogContextTest, EachThreadHasItsOwnStack)
{
    LogContextStack& stack = GetThreadContextStack();
    EXPECT_EQ(&stack, &GetThreadContextStack());
    // The free function and the registry must lead to the same object, or contexts pushed through
    // one would be missing from the other.
    EXPECT_EQ(&stack, &LogContextRegistry::Instance().GetStack());
    {
        // The entry lives as long as the returned object, so it has to be kept in a named
        // variable; a discarded result would remove the entry at the end of the statement.
        const auto scope = PushLogContext("outer");
        LogContextStack* other = nullptr;
        bool otherEmpty = false;
        std::thread(
            [&]
            {
                other = &GetThreadContextStack();
                // Emptiness is read inside the thread, while its stack surely exists. After the
                // join only the address is compared.
                otherEmpty = other->empty();
            })
            .join();
        EXPECT_NE(other, &stack);
        EXPECT_TRUE(otherEmpty);
        // Asserts instead of expecting, since back() on an empty stack would be undefined.
        ASSERT_EQ(stack.size(), 1u);
        EXPECT_EQ(stack.back(), L"outer");
        {
            const auto inner = PushLogContext("inner");
            EXPECT_EQ(stack.back(), L"inner");
        }
        EXPECT_EQ(stack.back(), L"outer");
    }
    EXPECT_TRUE(stack.empty());
}

} // namespace
