/*
 * Runs the profiler on a clock that the tests set by hand, so that durations are exact and whole
 * reports can be compared as text. AtMicroseconds moves that clock, Call makes one timed call, and
 * MakeRecordedProfiler builds the recording that the report, trace and file tests share. The clock
 * and the trace lines are globals that outlive a test: MakeProfiler sets the clock back to 0, and
 * the trace test clears the lines itself. Tests that make their own profiler the active one go
 * back with SetProfiler(nullptr) before it is destroyed.
 */
#include "NativeTools/FileTools.h"
#include "NativeTools/Profiler.h"
#include "NativeTools/TextConversions.h"

#include "ChildProgram.h"
#include "ScratchFolder.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace Talvor
{
namespace
{

// In nanoseconds, the unit that the profiler's clock function returns. Statistics come back in
// microseconds and reports show milliseconds: 2,500,000 here is 2500 in LocationStats and "2.50"
// in a report.
std::int64_t fakeNow = 0;
std::int64_t FakeClock()
{
    return fakeNow;
}
void AtMicroseconds(std::int64_t microseconds)
{
    fakeNow = microseconds * 1000;
}

// Global because the callback gets only the line, with no pointer through which a test could hand
// in its own list.
std::vector<std::string> traceLines;
void RecordTrace(std::string_view line)
{
    // The view is copied into a string, so the list stays valid whatever becomes of the text after
    // the callback.
    traceLines.emplace_back(line);
}

// A profiler on the fake clock, disabled, starting at time 0.
std::unique_ptr<Profiler> MakeProfiler(ProfilerTraceCallback trace = nullptr)
{
    AtMicroseconds(0);
    // Created disabled: enabled time starts to run at SetEnabled(true), when the fake clock is
    // already in place.
    auto profiler = std::make_unique<Profiler>(false, trace);
    profiler->SetClock(&FakeClock);
    return profiler;
}

// Enters at one time and leaves at another. When Enter refuses, ASSERT_TRUE returns from this
// function alone, so Leave is not called without its Enter, while the calling test goes on.
void Call(Profiler& profiler, int location, std::int64_t from, std::int64_t to)
{
    AtMicroseconds(from);
    ASSERT_TRUE(profiler.Enter(location));
    AtMicroseconds(to);
    profiler.Leave();
}

// Refine (0 to 10 ms) calls Hash twice (1 to 3 ms, 3 to 3.5 ms); then a call of no duration to a name that needs
// escaping in the graph; enabled from 0 to 20 ms.
std::unique_ptr<Profiler> MakeRecordedProfiler(ProfilerTraceCallback trace = nullptr)
{
    auto profiler = MakeProfiler(trace);
    profiler->AddNamespacePrefix("Talvor");
    // Locations are numbered from 1 in the order they are added. The graph's nodes use the same
    // numbers, with 0 for the root.
    const int refine = profiler->AddLocation("void Talvor::Mesh::Refine<float>(int)", true);
    const int hash = profiler->AddLocation("int Talvor::Hash(const char*)", true);
    const int odd = profiler->AddLocation("void Odd\"Name\\(int)", true);
    profiler->SetEnabled(true);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(profiler->Enter(refine));
    Call(*profiler, hash, 1000, 3000);
    Call(*profiler, hash, 3000, 3500);
    AtMicroseconds(10000);
    profiler->Leave();
    // Refine has been left by now, so this call hangs from the root: the graph has the edge 0 -> 3
    // and not 1 -> 3.
    Call(*profiler, odd, 10000, 10000);
    AtMicroseconds(20000);
    profiler->SetEnabled(false);
    return profiler;
}

TEST(ProfilerTest, ResultsReportMatchesTheGoldenText)
{
    const auto profiler = MakeRecordedProfiler();
    EXPECT_EQ(profiler->GetResultsReport(true),
              "Short Name\tFull Name\tCalls\tInclusive\tIncl.%\tExclusive\tExcl.%\tFastest\tAverage\tSlowest\n"
              "Mesh::Refine\tvoid Talvor::Mesh::Refine<float>(int)\t1\t10.00\t50.00\t7.50\t37.50\t10.00\t7.50\t10.00\n"
              "Hash\tint Talvor::Hash(const char*)\t2\t2.50\t12.50\t2.50\t12.50\t0.50\t1.25\t2.00\n"
              "Odd\"Name\\\tvoid Odd\"Name\\(int)\t1\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00\n"
              "Revision\t34414\tProfiled time\t10.00\t50.00\nChangeset\tunknown\tEnabled time\t20.00\n");
}

// A node shows calls, exclusive time and whole percent with the fraction cut (37.5 gives 37), and
// for more than one call also fastest, average and slowest. An edge shows calls and inclusive
// time. Zero times lose their percentage on the node and the time itself on the edge. Fill goes
// from white to red as the share grows: e0 at 12.5%, a0 at 37.5%. Quotes and backslashes in names
// get a backslash, but the line breaks inside labels are real ones.
TEST(ProfilerTest, CallGraphMatchesTheGoldenText)
{
    const auto profiler = MakeRecordedProfiler();
    EXPECT_EQ(profiler->GetCallGraphReport(),
              "strict digraph {\n"
              "\tnode [shape=box, style=filled]\n"
              "\t0 [label=\"Profiled Time: 10.00 / 50.00%\nEnabled Time: 20.00\", fillcolor=\"#ff7f7f\"]\n"
              "\t1 [label=\"Mesh::Refine\n1: 7.50 / 37%\", fillcolor=\"#ffa0a0\"]\n"
              "\t2 [label=\"Hash\n2: 2.50 / 12% = 0.50 / 1.25 / 2.00\", fillcolor=\"#ffe0e0\"]\n"
              "\t3 [label=\"Odd\\\"Name\\\\\n1: 0.00\", fillcolor=\"#ffffff\"]\n"
              "\t0 -> 1 [label=\"1 / 10.00\", color=\"#7f0000\"]\n"
              "\t1 -> 2 [label=\"2 / 2.50\", color=\"#1f0000\"]\n"
              "\t0 -> 3 [label=\"1\", color=\"#000000\"]\n"
              "}\n");

    // A location that takes all the enabled time is red.
    const auto busy = MakeProfiler();
    const int only = busy->AddLocation("Busy", false);
    busy->SetEnabled(true);
    Call(*busy, only, 0, 1000);
    // The clock still stands at the 1000 that Call set, so enabled time equals the time of the one
    // call.
    busy->SetEnabled(false);
    EXPECT_NE(busy->GetCallGraphReport().find("\t1 [label=\"Busy\n1: 1.00 / 100%\", fillcolor=\"#ff0000\"]\n"),
              std::string::npos)
        << busy->GetCallGraphReport();
}

// The line for leaving gives exclusive, then inclusive time: Refine has 7.50 / 10.00. Names are
// the short ones without the graph's escaping, and each open call adds two blanks.
TEST(ProfilerTest, TraceLinesAreIndentedPerOpenCall)
{
    traceLines.clear();
    MakeRecordedProfiler(&RecordTrace);
    const std::vector<std::string> expected = {">>> Mesh::Refine\n",        "  >>> Hash\n",
                                               "  <<< Hash: 2.00 / 2.00\n", "  >>> Hash\n",
                                               "  <<< Hash: 0.50 / 0.50\n", "<<< Mesh::Refine: 7.50 / 10.00\n",
                                               ">>> Odd\"Name\\\n",         "<<< Odd\"Name\\: 0.00 / 0.00\n"};
    EXPECT_EQ(traceLines, expected);
}

TEST(ProfilerTest, StatisticsQueries)
{
    const auto profiler = MakeRecordedProfiler();
    // Lookup works by short name, as here, and by full name, as for Refine below.
    const LocationStats hash = profiler->FindLocationStats("Hash");
    EXPECT_EQ(hash.fullName, "int Talvor::Hash(const char*)");
    EXPECT_EQ(hash.calls, 2);
    EXPECT_EQ(hash.inclusive, 2500);
    EXPECT_EQ(hash.slowest, 2000);
    EXPECT_EQ(hash.fastest, 500);
    EXPECT_EQ(profiler->FindLocationStats("void Talvor::Mesh::Refine<float>(int)").exclusive, 7500);
    const LocationStats none = profiler->FindLocationStats("Missing");
    EXPECT_TRUE(none.fullName.empty());
    // An unknown name gives 0 here, whereas a known location without calls has INT_MAX, the start
    // value for finding a minimum.
    EXPECT_EQ(none.fastest, 0);
    EXPECT_EQ(profiler->CollectLocationStats().size(), 3u);
    EXPECT_EQ(MakeProfiler()->FindLocationStats("Start").calls, 0);

    // Reset keeps the locations but forgets the measurement.
    EXPECT_TRUE(profiler->Reset());
    EXPECT_EQ(profiler->GetEnabledTime(), 0);
    EXPECT_EQ(profiler->FindLocationStats("Hash").calls, 0);
    EXPECT_EQ(profiler->FindLocationStats("Hash").fastest, INT_MAX);
    EXPECT_EQ(profiler->GetCallGraphReport(), "");
}

// The inner call lies within the outer one, so adding both inclusive times would give 1000 + 200 =
// 1200. Only the outermost call may count. Exclusive time does add up: 800 for the outer call and
// 200 for the inner one.
TEST(ProfilerTest, RecursionCountsInclusiveTimeOnce)
{
    const auto profiler = MakeProfiler();
    const int walk = profiler->AddLocation("Walk", false);
    profiler->SetEnabled(true);
    ASSERT_TRUE(profiler->Enter(walk));
    Call(*profiler, walk, 100, 300);
    AtMicroseconds(1000);
    profiler->Leave();
    const LocationStats stats = profiler->GetLocationStats(walk);
    EXPECT_EQ(stats.calls, 2);
    EXPECT_EQ(stats.inclusive, 1000);
    EXPECT_EQ(stats.exclusive, 1000);
}

TEST(ProfilerTest, LimitsAndOtherThreadsRaiseWarnings)
{
    const auto profiler = MakeProfiler();
    const int first = profiler->AddLocation("First", false);
    // Fills the table until AddLocation answers -1, which also raises the "Max Locations" warning
    // expected below.
    while (profiler->AddLocation("More", false) != -1)
    {
    }
    EXPECT_FALSE(profiler->Enter(first)); // disabled
    profiler->SetEnabled(true);
    // Starts as true, so that false can only come from Enter on the other thread. The join makes
    // the value ready to read.
    bool recordedElsewhere = true;
    std::thread([&] { recordedElsewhere = profiler->Enter(first); }).join();
    EXPECT_FALSE(recordedElsewhere);
    // Starts at 1 because the depth is already 1 with no call open, so MaxDepth - 1 calls fit and
    // the next one is refused.
    for (int depth = 1; depth < Profiler::MaxDepth; ++depth)
        ASSERT_TRUE(profiler->Enter(first));
    EXPECT_FALSE(profiler->Enter(first));
    // Reset is refused while calls are open, hence the unwinding to depth 1 before the second
    // Reset below.
    EXPECT_FALSE(profiler->Reset());
    while (profiler->GetDepth() > 1)
        profiler->Leave();
    // The profiler is still enabled: the reports must count the running time up to now, 1.00 ms.
    AtMicroseconds(1000);
    const std::string results = profiler->GetResultsReport(false);
    EXPECT_TRUE(results.ends_with("\nMax Depth Reached!\nMax Locations Reached!\nWorker threads ignored!\n"))
        << results;
    const std::string graph = profiler->GetCallGraphReport();
    EXPECT_NE(graph.find("Enabled Time: 1.00\nCheck the end of _Results.txt for warnings!\", fillcolor=\"#ffff00\"]"),
              std::string::npos)
        << graph.substr(0, 200);
    EXPECT_TRUE(profiler->Reset());
    // Searches for "Reached", which the depth and location warnings share. The location warning
    // goes too, although the locations themselves stay.
    EXPECT_EQ(profiler->GetResultsReport(false).find("Reached"), std::string::npos);
}

TEST(ProfilerTest, ShortNamesAndMilliseconds)
{
    const auto profiler = MakeProfiler();
    // A name with a parameter list loses its return type, template arguments and parameters; text
    // without parentheses comes back whole. The map case has blanks inside nested template
    // arguments, so cutting at the first or last blank would give a wrong name.
    const std::pair<const char*, const char*> names[] = {
        {"void A::B::Run<int>(int)", "A::B::Run"},
        {"NoParentheses at all", "NoParentheses at all"},
        {"std::map<int, std::vector<int> > Talvor::Make<std::pair<int, int> >(int)", "Talvor::Make"},
        {"static void X::Y()", "X::Y"},
        {"Free()", "Free"},
    };
    for (const auto& [full, expected] : names)
        EXPECT_EQ(profiler->GetShortName(full), expected) << full;
    profiler->AddNamespacePrefix("A");
    profiler->AddNamespacePrefix("A::B");
    // One prefix is removed, and the longer "A::B" does not win over "A", which was added first.
    // "AB::C" below stays whole because a prefix has to end at "::".
    EXPECT_EQ(profiler->GetShortName("void A::B::Run<int>(int)"), "B::Run");
    EXPECT_EQ(profiler->StripNamespacePrefix("A::B::C"), "B::C");
    EXPECT_EQ(profiler->StripNamespacePrefix("AB::C"), "AB::C");

    // Digits past the second decimal are cut, not rounded: 12345 is 12.345 ms and gives "12.34".
    const std::pair<std::int32_t, const char*> times[] = {{12345, "12.34"}, {1050, "1.05"}, {5, "0.00"}, {0, "0.00"}};
    for (const auto& [microseconds, text] : times)
        EXPECT_EQ(FormatMilliseconds(microseconds), text);
}

void RecordedFunction()
{
    TALVOR_PROFILE_FUNCTION();
}

TEST(ProfilerTest, ActiveProfilerAndFunctionScopes)
{
    Profiler* const processWide = GetProfiler();
    EXPECT_FALSE(processWide->IsEnabled());
    const auto profiler = MakeProfiler();
    // SetProfiler returns the profiler that is active after the call. It takes a plain pointer and
    // the local unique_ptr stays the owner, so the last line has to go back to the process-wide
    // profiler before this one is destroyed.
    EXPECT_EQ(SetProfiler(profiler.get()), profiler.get());
    profiler->SetEnabled(true);
    RecordedFunction();
    RecordedFunction();
    EXPECT_EQ(profiler->FindLocationStats("Talvor::{anonymous}::RecordedFunction").calls, 2);
    EXPECT_EQ(profiler->GetDepth(), 1);
    EXPECT_EQ(SetProfiler(nullptr), processWide);
}

// Kept apart from RecordedFunction because a function stays bound to the profiler it was first
// registered with; sharing one would tie the two tests together.
void FunctionOfTheFirstProfiler()
{
    TALVOR_PROFILE_FUNCTION();
}

TEST(ProfilerTest, AFunctionIsRecordedOnlyByTheProfilerItWasRegisteredWith)
{
    const auto first = MakeProfiler();
    SetProfiler(first.get());
    first->SetEnabled(true);
    FunctionOfTheFirstProfiler();

    // The second profiler's own location has the index that the function has in the first one.
    const auto second = MakeProfiler();
    const int own = second->AddLocation("Own", false);
    SetProfiler(second.get());
    second->SetEnabled(true);
    FunctionOfTheFirstProfiler();
    // Had the stored index alone decided, this call would have been counted for "Own".
    EXPECT_EQ(second->GetLocationStats(own).calls, 0);
    EXPECT_EQ(second->GetDepth(), 1);

    SetProfiler(first.get());
    FunctionOfTheFirstProfiler();
    // Two of the three calls: the one made while the second profiler was active is recorded
    // nowhere.
    EXPECT_EQ(first->FindLocationStats("Talvor::{anonymous}::FunctionOfTheFirstProfiler").calls, 2);
    SetProfiler(nullptr);
}

class ProfilerReportsTest : public ::testing::Test
{
protected:
    // Blanks, quotes and shell characters in the folder show that no path is read as a command.
    Testing::ScratchFolder scratch_{"talvor profiler; $(touch x) 'q' "};
    // Members are initialised in the order of declaration, so scratch_ has to come first, then
    // folder_, then base_, the common start of the report paths.
    const std::filesystem::path& folder_ = scratch_.Path();
    const std::string base_ = (folder_ / "Run").string();
};

TEST_F(ProfilerReportsTest, NothingIsWrittenWithoutEnabledTime)
{
    // Having nothing to report counts as success.
    EXPECT_TRUE(MakeProfiler()->WriteReports(base_, ""));
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ProfilerReportsTest, WritesBothReportsAndRunsTheProgramWithItsArguments)
{
    const auto profiler = MakeRecordedProfiler();
    const std::string graphPath = base_ + "_CallGraph.txt";
    const std::string picturePath = base_ + "_CallGraph.png";
    // A renderer that cannot be found is no failure: both text reports are written and the result
    // is true. One that runs and ends with an error gives false, as checked below.
    EXPECT_TRUE(profiler->WriteReports(base_, (folder_ / "missing dot").string()));
    EXPECT_EQ(ReadFileContents(base_ + "_Results.txt"), profiler->GetResultsReport(true));
    EXPECT_EQ(ReadFileContents(graphPath), profiler->GetCallGraphReport());

    {
        // The test program as the renderer: it records its arguments and writes "picture\n" after "-o".
        const Testing::ChildProgram renderer(Testing::ChildOptions().Record(scratch_.Narrow("arguments")));
        EXPECT_TRUE(profiler->WriteReports(base_, renderer.Path()));
    }
    // One argument per line. The paths contain blanks, so a command line split at blanks would
    // give more than these three lines; "-o" and its path are a single argument.
    EXPECT_EQ(ReadFileContents(scratch_.Narrow("arguments")), graphPath + "\n-o" + picturePath + "\n-Tpng\n");
    EXPECT_EQ(ReadFileContents(picturePath), "picture\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "x"));

    const Testing::ChildProgram failing(Testing::ChildOptions().Fail());
    EXPECT_FALSE(profiler->WriteReports(base_, failing.Path()));
    EXPECT_FALSE(profiler->WriteReports((folder_ / "no folder" / "Run").string(), ""));
}

TEST_F(ProfilerReportsTest, GraphvizRendersTheCallGraph)
{
    TALVOR_SKIP_ON_WINDOWS("Graphviz's dot, which the Windows build has not");
    // The build finds Graphviz's program and names it here.
    EXPECT_TRUE(MakeRecordedProfiler()->WriteReports(base_, TALVOR_DOT_PROGRAM));
    // Only the size is checked, as the exact bytes of the picture depend on the Graphviz in use.
    EXPECT_GT(std::filesystem::file_size(base_ + "_CallGraph.png"), 100u);
}

TEST_F(ProfilerReportsTest, TimestampedReportsCarryTheTimeInTheirNames)
{
    EXPECT_TRUE(MakeRecordedProfiler()->WriteReportsWithTimestamp(base_, ""));
    int written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("Run_20")) << name;
        ++written;
    }
    // The results and the call graph. Without this count the loop would also pass on an empty
    // folder.
    EXPECT_EQ(written, 2);
}

} // namespace
} // namespace Talvor
