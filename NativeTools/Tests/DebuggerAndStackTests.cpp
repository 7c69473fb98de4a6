/*
 * Checks debugger output, breakpoints, stack traces and the process memory figure. Output is
 * observed by swapping the platform's debug sink for one that records the texts until the recorder
 * goes out of scope. Stack traces run through probe functions of known recursion depth, so the
 * expected names and line counts can be worked out beforehand.
 */
#include "NativeTools/Debugger.h"
#include "NativeTools/Platform/Debugger.h"
#include "NativeTools/Platform/ProcessMemory.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StackTrace.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace Talvor;

namespace
{
// Collects the debugger output while it lives.
class CapturedDebugOutput
{
public:
    // The sink captures this, so the object must stay where it was built while the sink is
    // installed. texts_ is declared before previous_ and therefore already exists when the
    // installing call runs.
    CapturedDebugOutput()
        : previous_(
              Platform::SetDebugOutputSinkForTesting([this](std::string_view text) { texts_.emplace_back(text); }))
    {
    }
    ~CapturedDebugOutput() { Platform::SetDebugOutputSinkForTesting(previous_); }
    const std::vector<std::string>& Texts() const { return texts_; }

private:
    std::vector<std::string> texts_;
    Platform::DebugOutputSink previous_;
};

int CountLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

volatile int sideEffect = 0;
} // namespace

// Names with external linkage, so that the stack trace can name them.
namespace StackTraceProbe
{
__attribute__((noinline)) std::string TraceFromHere(int depth)
{
    std::string trace = GetStackTrace(depth);
    sideEffect = sideEffect + 1; // keeps the call from becoming a tail call
    return trace;
}

// Puts frames + 1 frames of its own beneath one TraceFromHere frame: TraceFromDepth(5, 3) leaves
// six, of which a depth of 3 shows the innermost two.
__attribute__((noinline)) std::string TraceFromDepth(int frames, int depth)
{
    std::string trace = frames == 0 ? TraceFromHere(depth) : TraceFromDepth(frames - 1, depth);
    sideEffect = sideEffect + 1;
    return trace;
}
} // namespace StackTraceProbe

TEST(Debugger, OutputGoesUnchangedToTheDebuggerChannel)
{
    CapturedDebugOutput output;
    OutputDebugText("line without break");
    // The view covers bcd inside a longer literal with no terminator after the d, so the output
    // has to respect the view's length.
    OutputDebugText(std::string_view("abcdef").substr(1, 3));
    OutputDebugTextWide(L"wide \u00E9\u20AC");
    // Wide text reaches the sink in the ANSI code page: UTF-8 in the POSIX build, 1252 under Wine.
#if defined(_WIN32)
    const char* wide = "wide \xE9\x80";
#else
    const char* wide = "wide \xC3\xA9\xE2\x82\xAC";
#endif
    EXPECT_EQ(output.Texts(), (std::vector<std::string>{"line without break", "bcd", wide}));
}

TEST(Debugger, BreakpointsWithoutADebuggerLetTheProcessGoOn)
{
    if (Platform::IsDebuggerAttached())
        GTEST_SKIP() << "a debugger would stop here";
    BreakIntoDebugger();
    DebugBreakIfEnabled();
    SUCCEED();
}

TEST(StackTrace, OneFrameIsTheCaller)
{
    EXPECT_EQ(StackTraceProbe::TraceFromHere(1), "StackTraceProbe::TraceFromHere\n");
    const std::string three = StackTraceProbe::TraceFromDepth(5, 3);
    EXPECT_EQ(three,
              "StackTraceProbe::TraceFromHere\nStackTraceProbe::TraceFromDepth\nStackTraceProbe::TraceFromDepth\n");
}

TEST(StackTrace, DepthOutsideOneToHundredMeansHundred)
{
    // Recursing 120 times gives 121 TraceFromDepth frames and one TraceFromHere frame, so a count
    // of 100 comes from the limit and not from running out of stack.
    for (const int depth : {0, -5, 500, 100})
        EXPECT_EQ(CountLines(StackTraceProbe::TraceFromDepth(120, depth)), 100) << depth;
    EXPECT_EQ(CountLines(StackTraceProbe::TraceFromDepth(120, 99)), 99);
}

TEST(StackTrace, WalkStopsWhenTheVisitorSaysSo)
{
    int calls = 0;
    // The visitor captures nothing and reaches the counter through the context pointer; its false
    // ends the walk after one of the ten permitted frames.
    WalkStack(
        [](void* context, std::string_view)
        {
            ++*static_cast<int*>(context);
            return false;
        },
        &calls, 10);
    EXPECT_EQ(calls, 1);

    std::ostringstream stream;
    EXPECT_TRUE(WriteStackFrame(&stream, "Name::Here"));
    EXPECT_EQ(stream.str(), "Name::Here\n");
}

TEST(ProcessMemory, LargerOfPrivateAndPageFileUsageInKilobytes)
{
    EXPECT_GT(GetProcessMemoryKb(), 0u);

    Platform::ProcessMemoryCounters counters;
    counters.privateBytes = 10'485'760;
    counters.pagefileBytes = 4096;
    Platform::SetProcessMemoryCountersForTesting(&counters);
    EXPECT_EQ(GetProcessMemoryKb(), 10240u);
    // Now the page file figure is the larger one: 20,971,520 bytes are exactly 20480 KB, and the
    // extra 1023 bytes are rounded down.
    counters.pagefileBytes = 20'971'520 + 1023;
    Platform::SetProcessMemoryCountersForTesting(&counters);
    EXPECT_EQ(GetProcessMemoryKb(), 20480u);
    Platform::SetProcessMemoryCountersForTesting(nullptr);
}
