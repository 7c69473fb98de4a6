#include "NativeTools/CrashHandler.h"
#include "NativeTools/Environment.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/Platform/SystemDump.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/TextConversions.h"

#include "ScratchFolder.h"
#include "Testing/NativeTools/LogCapture.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

namespace Talvor
{
namespace
{

using Log::LogLevels::Error;
using Log::LogLevels::Info;
using Log::LogLevels::Warning;
using Testing::CapturedLine;
using Testing::LogCapture;

struct PreviousFilter
{
    static inline int calls = 0;
    static inline const ExceptionPointers* seen = nullptr;
    static int Filter(const ExceptionPointers* info)
    {
        ++calls;
        seen = info;
        return 7;
    }
};

class CrashHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PreviousFilter::calls = 0;
        PreviousFilter::seen = nullptr;
    }
    void TearDown() override
    {
        UninstallCrashHandler();
        Platform::SetCrashFilter(nullptr);
    }

    std::wstring PathIn(const char* name) const { return Utf8ToUtf16((folder_ / name).string()); }

    Testing::ScratchFolder scratch_;
    const std::filesystem::path& folder_ = scratch_.Path();
};

TEST_F(CrashHandlerTest, InstallKeepsTheLoadPathAndChangesNothingUntilUninstalled)
{
    const std::wstring loadPath = GetCrashDumpPath();
    EXPECT_TRUE(std::regex_search(Utf16ToUtf8(loadPath),
                                  std::regex("[/\\\\]Crash_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.dmp$")))
        << Utf16ToUtf8(loadPath);

    Platform::SetCrashFilter(&PreviousFilter::Filter);
    InstallCrashHandler(NormalDump, L"");
    EXPECT_EQ(GetCrashDumpPath(), loadPath);
    EXPECT_EQ(Platform::GetCrashFilter(), &UnhandledExceptionFilter);

    InstallCrashHandler(FullMemoryDump, PathIn("other.dmp"));
    EXPECT_EQ(GetCrashDumpPath(), loadPath);
    SetCrashDumpPath(L"");
    EXPECT_EQ(GetCrashDumpPath(), loadPath);

    UninstallCrashHandler();
    EXPECT_EQ(Platform::GetCrashFilter(), &PreviousFilter::Filter);
    UninstallCrashHandler();
    EXPECT_EQ(Platform::GetCrashFilter(), &PreviousFilter::Filter);

    InstallCrashHandler(FullMemoryDump, PathIn("other.dmp"));
    EXPECT_EQ(GetCrashDumpPath(), PathIn("other.dmp"));
    SetCrashDumpPath(loadPath);
}

TEST_F(CrashHandlerTest, MainThreadWritesTheDumpAndWorkersOnlyLog)
{
    const std::wstring loadPath = GetCrashDumpPath();
    Platform::SetCrashFilter(&PreviousFilter::Filter);
    InstallCrashHandler(NormalDump, PathIn("main.dmp"));
    LogCapture log;
    ExceptionPointers info;
    info.signal = 11;
    info.signalName = "SEGV";

    int workerResult = 0;
    std::thread([&] { workerResult = UnhandledExceptionFilter(&info); }).join();
    EXPECT_EQ(workerResult, 7);
    EXPECT_EQ(PreviousFilter::calls, 1);
    EXPECT_EQ(PreviousFilter::seen, &info);
    EXPECT_FALSE(FileExists(PathIn("main.dmp")));

    ASSERT_EQ(GetCallingThreadId(), GetMainThreadId());
    EXPECT_EQ(UnhandledExceptionFilter(&info), 7);
    EXPECT_EQ(PreviousFilter::calls, 2);
    if constexpr (Platform::HasSystemDumpFormat)
    {
        EXPECT_TRUE(Platform::IsReadableSystemDump(PathIn("main.dmp")));
    }
    else
    {
        const std::string dump = ReadFileContents(PathIn("main.dmp"));
        EXPECT_NE(dump.find("Kind: NormalDump\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find("Signal: 11 (SIGSEGV)\n"), std::string::npos) << dump;
        EXPECT_NE(dump.find("Stack trace:\n"), std::string::npos) << dump;
    }

    const std::string path = Utf16ToUtf8(PathIn("main.dmp"));
    const std::vector<CapturedLine> expected = {
        {Error, "Unhandled exception in worker thread"},
        {Info, "Unhandled exception detected, writing dump file " + path},
        {Error, "Unhandled exception, wrote dump file to " + path},
    };
    EXPECT_EQ(log.Lines(), expected);

    // Without a previous filter the system's handling goes on.
    UninstallCrashHandler();
    Platform::SetCrashFilter(nullptr);
    InstallCrashHandler(NoDump, L"");
    EXPECT_EQ(UnhandledExceptionFilter(nullptr), 0);
    EXPECT_EQ(log.Lines().back(), (CapturedLine{Error, "Unhandled exception, could not write dump"}));
    SetCrashDumpPath(loadPath);
}

#if defined(_WIN32)
// Each kind gives a minidump that the system's reader opens; a dump that cannot be created logs the system's
// error. (The full-memory kind is left out: under Wine it takes minutes.)
TEST_F(CrashHandlerTest, WriteMiniDumpWritesMinidumpsOnWindows)
{
    LogCapture log;
    EXPECT_FALSE(WriteMiniDump(nullptr, NoDump, PathIn("none.dmp")));
    EXPECT_FALSE(FileExists(PathIn("none.dmp")));
    EXPECT_TRUE(log.Lines().empty());

    for (const std::int32_t kind : {std::int32_t{NormalDump}, std::int32_t{DataSegmentsDump}})
    {
        const std::string name = "kind" + std::to_string(kind) + ".dmp";
        ASSERT_TRUE(WriteMiniDump(nullptr, kind, PathIn(name.c_str()))) << kind;
        EXPECT_TRUE(ReadFileContents(PathIn(name.c_str())).starts_with("MDMP")) << kind;
        EXPECT_TRUE(Platform::IsReadableSystemDump(PathIn(name.c_str()))) << kind;
    }

    const std::wstring missing = PathIn("missing-folder/x.dmp");
    EXPECT_FALSE(WriteMiniDump(nullptr, NormalDump, missing));
    EXPECT_TRUE(
        log.Lines().back().message.starts_with("Could not create dump file " + Utf16ToUtf8(missing) + ", error: "))
        << log.Lines().back().message;
    EXPECT_TRUE(log.Lines().back().message.ends_with(" (0x3)")) << log.Lines().back().message;
}
#endif

TEST_F(CrashHandlerTest, WriteMiniDumpKindsAndFailures)
{
    TALVOR_SKIP_ON_WINDOWS("the POSIX text dump and its loader");
    LogCapture log;
    EXPECT_FALSE(WriteMiniDump(nullptr, NoDump, PathIn("none.dmp")));
    EXPECT_FALSE(FileExists(PathIn("none.dmp")));
    EXPECT_TRUE(log.Lines().empty());

    const std::pair<std::int32_t, const char*> kinds[] = {{NormalDump, "NormalDump"},
                                                          {DataSegmentsDump, "DataSegmentsDump"},
                                                          {FullMemoryDump, "FullMemoryDump"},
                                                          {7, "DataSegmentsDump"},
                                                          {-1, "DataSegmentsDump"}};
    for (const auto& [type, name] : kinds)
    {
        ASSERT_TRUE(WriteMiniDump(nullptr, type, PathIn("kind.dmp")));
        const std::string dump = ReadFileContents(PathIn("kind.dmp"));
        EXPECT_TRUE(dump.starts_with("Crash dump\nKind: " + std::string(name) + "\n")) << dump;
        EXPECT_NE(dump.find("Signal: none\n"), std::string::npos);
    }

    const std::wstring missing = PathIn("missing-folder/x.dmp");
    EXPECT_FALSE(WriteMiniDump(nullptr, NormalDump, missing));
    EXPECT_EQ(log.Lines().back(), (CapturedLine{Warning, "Could not create dump file " + Utf16ToUtf8(missing) +
                                                             ", error: No such file or directory (0x2)"}));
}

TEST_F(CrashHandlerTest, ADumpThatFailsWhileBeingWrittenIsRemoved)
{
    // Every write to the full device fails after its opening succeeded; the dump path is a link to it, so
    // removing what is at the path removes the link, never the device.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no full device";
    const std::filesystem::path link = folder_ / "full.dmp";
    std::filesystem::create_symlink("/dev/full", link);
    LogCapture log;
    EXPECT_FALSE(WriteMiniDump(nullptr, NormalDump, PathIn("full.dmp")));
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, Info);
    EXPECT_EQ(lines[1].level, Warning);
    EXPECT_TRUE(lines[1].message.starts_with("Could not write dump file " + link.string() + ", error: "))
        << lines[1].message;
}

#if defined(_WIN32)
// A real access violation reaches the unhandled-exception filter, whose minidump the system's reader opens; the
// process then ends with the fault's code. The child runs the test from its start again: it finds the dump's
// path in the environment that the parent set.
TEST(CrashHandlerFaultTest, ARealFaultWritesAMinidumpBeforeTheProcessEndsOnWindows)
{
    constexpr char PathVariable[] = "TALVOR_TEST_FAULT_DUMP";
    std::optional<Testing::ScratchFolder> folder;
    std::optional<Testing::ScopedEnvironmentVariable> dumpPath;
    if (GetEnvironmentString(PathVariable).empty())
    {
        folder.emplace();
        dumpPath.emplace(PathVariable, folder->Narrow("fault.dmp"));
    }
    const std::wstring path = AnsiToWide(GetEnvironmentString(PathVariable));
    constexpr int AccessViolation = static_cast<int>(0xC0000005);
    EXPECT_EXIT(
        {
            SetMainThreadId(0);
            // The filter before it takes the fault as handled, so that the process ends without starting the
            // system's debugger (which Wine would do, and which takes seconds).
            Platform::SetCrashFilter([](const Platform::CrashInfo*) { return 1; });
            InstallCrashHandler(NormalDump, path);
            *static_cast<volatile int*>(nullptr) = 1;
        },
        ::testing::ExitedWithCode(AccessViolation), "");
    EXPECT_TRUE(Platform::IsReadableSystemDump(path));
}
#else
// Ended by a signal: POSIX only (a Windows process ends with an exception code instead).
TEST_F(CrashHandlerTest, ARealFaultWritesTheDumpBeforeTheProcessEnds)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    // The handler formats and writes the report with allocating calls in the signal handler, which
    // ThreadSanitizer refuses as unsafe there.
    GTEST_SKIP() << "the crash report is written with calls that are not async-signal-safe";
#endif
#endif
    // The child is a fork at this point, so it sees the same folder; its thread is the main thread there.
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::wstring path = PathIn("fault.dmp");
    EXPECT_EXIT(
        {
            SetMainThreadId(0);
            InstallCrashHandler(NormalDump, path);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::string dump = ReadFileContents(path);
    EXPECT_NE(dump.find("Signal: 11 (SIGSEGV)\n"), std::string::npos) << dump;
}
#endif

} // namespace
} // namespace Talvor
