/*
 * Runs the test program as its own child. The constructor sets environment variables for as long
 * as the object lives; a copy started meanwhile inherits them, and the disabled test at the end
 * reads them there and acts. Constructor and test therefore depend on the same variable names. The
 * child waits first and fails last, so its output files are written only after the awaited file
 * has appeared.
 */
#include "ChildProgram.h"

#include "NativeTools/Platform/DynamicLibrary.h"
#include "NativeTools/Platform/Environment.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/Utf8.h"
#include "NativeTools/TextConversions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Talvor::Testing
{
namespace
{

constexpr char RecordVariable[] = "TALVOR_CHILD_RECORD";
constexpr char WaitVariable[] = "TALVOR_CHILD_WAIT_FOR";
constexpr char NoisyVariable[] = "TALVOR_CHILD_NOISY";
constexpr char FailVariable[] = "TALVOR_CHILD_FAIL";

// False gives no value instead of "0", because the child asks only whether the variable exists.
std::optional<std::string> Flag(bool set)
{
    return set ? std::optional<std::string>("1") : std::nullopt;
}

std::optional<std::string> Text(const std::string& text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Paths reach the child in the ANSI code page, in its environment and its arguments alike.
std::filesystem::path PathOfAnsi(const std::string& path)
{
    return Platform::ToFileSystemPath(AnsiToWide(path));
}

} // namespace

// With nullptr the path is that of the program itself, converted from UTF-8 to the ANSI code page
// that the child's arguments use.
ChildProgram::ChildProgram(const ChildOptions& options)
    : path_(WideToAnsi(Platform::Utf8AsWide(Platform::GetLibraryFilePath(nullptr)))),
      filter_("GTEST_FILTER", "ChildProgram.DISABLED_Act"), disabled_("GTEST_ALSO_RUN_DISABLED_TESTS", "1"),
      record_(RecordVariable, Text(options.record)), waitFor_(WaitVariable, Text(options.waitFor)),
      noisy_(NoisyVariable, Flag(options.noisy)), fail_(FailVariable, Flag(options.fail))
{
}

// Run only as a child (see ChildProgram.h). An argument "-o<path>" has "picture\n" written to the path, as the
// call-graph renderer would write its picture there.
TEST(ChildProgram, DISABLED_Act)
{
    if (const auto waitFor = Platform::ReadEnvironmentVariable(WaitVariable))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(PathOfAnsi(*waitFor)))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "nothing appeared at " << *waitFor;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const std::vector<std::string> arguments = ::testing::internal::GetArgvs();
    if (const auto record = Platform::ReadEnvironmentVariable(RecordVariable))
    {
        std::ofstream file(PathOfAnsi(*record), std::ios::binary);
        // Starts at 1, as argument 0 is the program's name.
        for (std::size_t i = 1; i < arguments.size(); ++i)
            file << arguments[i] << '\n';
    }
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i].starts_with("-o"))
            std::ofstream(PathOfAnsi(arguments[i].substr(2)), std::ios::binary) << "picture\n";
    if (Platform::ReadEnvironmentVariable(NoisyVariable))
    {
        // In blocks: an unbuffered stream of the Windows runtime writes byte by byte.
        std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
        // 4000 x 1000 bytes, all written before standard output gets anything: if both are pipes,
        // a parent that first drains standard output and leaves this one unread blocks together
        // with the child.
        const std::string block(4000, 'e');
        for (int i = 0; i < 1000; ++i)
            std::fwrite(block.data(), 1, block.size(), stderr);
        std::fflush(stderr);
        const std::string run(100000, 'a');
        std::fwrite(run.data(), 1, run.size(), stdout);
        std::fflush(stdout);
    }
    // A failed expectation is enough for a non-zero exit code, and the work above is done by then.
    EXPECT_FALSE(Platform::ReadEnvironmentVariable(FailVariable)) << "asked to fail";
}

} // namespace Talvor::Testing
