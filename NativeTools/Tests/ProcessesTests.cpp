#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/Processes.h"

#include "ChildProgram.h"
#include "NativeTools/FileTools.h"
#include "ScratchFolder.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <thread>

namespace Talvor
{
namespace
{

const std::string NewLine = Platform::LineEnd;

class ProcessesTest : public ::testing::Test
{
protected:
    Testing::ScratchFolder scratch_;
    const std::filesystem::path& folder_ = scratch_.Path();
};

// A command line, all that it prints and the exit code it ends with.
struct CommandCase
{
    const char* command;
    std::string output;
    std::int32_t exitCode;
};

// Runs each command line and compares what it printed and how it ended.
void ExpectCommandResults(std::initializer_list<CommandCase> cases)
{
    for (const CommandCase& c : cases)
    {
        std::int32_t exitCode = 99;
        std::string output = "stale";
        EXPECT_TRUE(RunCommand(c.command, &exitCode, &output, nullptr, nullptr)) << c.command;
        EXPECT_EQ(output, c.output) << c.command;
        EXPECT_EQ(exitCode, c.exitCode) << c.command;
    }
}

TEST_F(ProcessesTest, RunCommandGivesOutputAndExitCode)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX programs and the POSIX shell");
    ExpectCommandResults({
        {"echo hello", "hello" + NewLine, 0},
        {"cmd /c echo once", "once" + NewLine, 0}, // no second interpreter prefix
        {"cmd/c echo tight", "tight" + NewLine, 0},
        {"exit 3", "", 3},
        {"echo oops 1>&2", "", 0}, // error output is discarded
        {"kill -9 $$", "", -1},    // an abnormal end has no exit code
        {"CMD /c true", "", 127},  // the prefix is compared exactly, so this is not one
    });
}

#if defined(_WIN32)
// The command interpreter of Windows: its echo ends lines with CR LF, and a prefix that differs in case is no
// prefix, so the line gets one of its own and runs CMD as a program.
TEST_F(ProcessesTest, RunCommandGoesThroughTheCommandInterpreterOnWindows)
{
    ExpectCommandResults({
        {"echo hello", "hello\r\n", 0},
        {"cmd /c echo once", "once\r\n", 0},
        {"cmd/c echo tight", "tight\r\n", 0},
        {"exit 3", "", 3},
        {"echo oops 1>&2", "", 0},
        {"CMD /c echo twice", "twice\r\n", 0},
    });

    std::string output;
    std::int32_t exitCode = 42;
    EXPECT_FALSE(RunProgram({(folder_ / "no-such-program.exe").string()}, &exitCode, &output, nullptr, nullptr));
    EXPECT_TRUE(output.ends_with(" (0x2)")) << output;
    EXPECT_EQ(exitCode, 42);
}
#endif

TEST_F(ProcessesTest, LargeErrorOutputDoesNotStallAndPiecesReachTheCallback)
{
    struct Pieces
    {
        std::string joined;
        std::size_t largest = 0;
        int count = 0;
    } pieces;
    const auto collect = [](void* userData, const char* text)
    {
        auto& p = *static_cast<Pieces*>(userData);
        const std::string piece(text);
        p.joined += piece;
        p.largest = std::max(p.largest, piece.size());
        ++p.count;
    };
    std::string output;
    std::int32_t exitCode = -5;
    // 4,000,000 bytes to standard error first, then 100,000 'a' among the test program's own lines.
    const Testing::ChildProgram child(Testing::ChildOptions().Noisy());
    ASSERT_TRUE(RunCommand(child.Command(), &exitCode, &output, collect, &pieces));
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(output.find(std::string(100000, 'a')), std::string::npos);
    EXPECT_EQ(output.find("eeee"), std::string::npos); // the error output is not in it
    EXPECT_EQ(pieces.joined, output);
    EXPECT_LE(pieces.largest, 4096u);
    EXPECT_GE(pieces.count, 25);
}

TEST_F(ProcessesTest, RunCommandWithNoOutputsStillWaits)
{
    // The child writes its record only once the test program has started up, long after a process is made.
    const Testing::ChildProgram child(Testing::ChildOptions().Record(scratch_.Narrow("marker")));
    ASSERT_TRUE(RunCommand(child.Command(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(std::filesystem::exists(scratch_.PathOf("marker")));
}

TEST_F(ProcessesTest, RunProgramPassesArgumentsLiterallyAndReportsAMissingProgram)
{
    // Characters that a shell or the Windows rules of quoting would read, an empty argument and backslashes
    // before a quote and at the end.
    const std::vector<std::string> arguments = {"a;b $(touch x) `y` %PATH% & | > <", "\"q\" 'r'", "", "x\\\"y", "z\\"};
    const Testing::ChildProgram child(Testing::ChildOptions().Record(scratch_.Narrow("arguments")));
    std::vector<std::string> line = {child.Path()};
    line.insert(line.end(), arguments.begin(), arguments.end());
    std::string output;
    std::int32_t exitCode = -5;
    ASSERT_TRUE(RunProgram(line, &exitCode, &output, nullptr, nullptr));
    EXPECT_EQ(exitCode, 0);
    std::string recorded;
    for (const std::string& argument : arguments)
        recorded += argument + "\n";
    EXPECT_EQ(ReadFileContents(scratch_.Narrow("arguments")), recorded);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "x"));

    exitCode = 42;
    EXPECT_FALSE(RunProgram({(folder_ / "no-such-program").string()}, &exitCode, &output, nullptr, nullptr));
    EXPECT_TRUE(output.ends_with(" (0x2)")) << output;
#if !defined(_WIN32)
    EXPECT_EQ(output, "No such file or directory (0x2)");
#endif
    EXPECT_EQ(exitCode, 42);

    const Testing::ChildProgram failing(Testing::ChildOptions().Fail());
    EXPECT_TRUE(RunProgram({failing.Path()}, &exitCode, nullptr, nullptr, nullptr));
    EXPECT_EQ(exitCode, 1);
}

#if defined(_WIN32)
// The runtime's fopen makes an inheritable handle, opened without delete sharing: while any child held a copy,
// the file could not be removed. The child, started through the interpreter, waits until the test has tried.
TEST_F(ProcessesTest, ChildrenInheritNoHandleOfTheParentOnWindows)
{
    std::FILE* inheritable = std::fopen(scratch_.Narrow("open.txt").c_str(), "w");
    ASSERT_NE(inheritable, nullptr);
    const Testing::ChildProgram child(
        Testing::ChildOptions().Record(scratch_.Narrow("ended")).WaitFor(scratch_.Narrow("go")));
    ASSERT_TRUE(StartCommand(child.Command()));
    std::fclose(inheritable);
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(scratch_.PathOf("open.txt"), error)) << error.message();
    scratch_.WriteFile("go", "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(scratch_.PathOf("ended")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(scratch_.PathOf("ended")));
}
#endif

TEST_F(ProcessesTest, ChildrenInheritOnlyTheirStandardStreams)
{
    TALVOR_SKIP_ON_WINDOWS("procfs (Windows has a test of its own)");
    // fopen makes a descriptor that stays open across exec unless something closes it for the child.
    std::FILE* inheritable = std::fopen((folder_ / "open.txt").string().c_str(), "w");
    ASSERT_NE(inheritable, nullptr);
    std::string output;
    ASSERT_TRUE(RunCommand("for f in /proc/$$/fd/*; do echo ${f##*/}; done", nullptr, &output, nullptr, nullptr));
    std::fclose(inheritable);
    // Descriptor 3 is the folder that the listing itself has open.
    EXPECT_EQ(output, "0\n1\n2\n3\n");
}

TEST_F(ProcessesTest, StartCommandDoesNotWait)
{
    // The child acts only once "go" exists, which this test makes after the call: a call that waited for the
    // child would wait for the child's 10 s limit.
    const auto marker = scratch_.PathOf("started");
    const Testing::ChildProgram child(
        Testing::ChildOptions().Record(scratch_.Narrow("started")).WaitFor(scratch_.Narrow("go")));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartCommand(child.Command()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(marker));
    scratch_.WriteFile("go", "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(marker));
}

} // namespace
} // namespace Talvor
