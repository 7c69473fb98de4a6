/*
 * Tests the process-wide state that the library reads or changes: the recorded main thread,
 * environment variables, the temporary folder, the current directory and the common data folder.
 * Since this state outlives a single test, changes are mostly made through scoped objects that
 * undo them, and the rest are reversed by hand at the end. Expected paths are built with
 * JoinPathWide from a root obtained separately.
 */
#include "NativeTools/Directories.h"
#include "NativeTools/Environment.h"
#include "NativeTools/PathUtilities.h"
#include "NativeTools/ProcessInfo.h"

#include "ScratchFolder.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <thread>

namespace Talvor
{
namespace
{
namespace fs = std::filesystem;

TEST(MainThread, IsTheLoadingThreadUntilSetAgain)
{
    // The tests run on the thread that started the process, which loaded the library.
    EXPECT_EQ(GetMainThreadId(), GetCallingThreadId());
    std::uint32_t workerId = 0;
    std::thread(
        [&]
        {
            // Zero means the calling thread, so the worker records itself here.
            SetMainThreadId(0);
            // Written by the worker and read after join, which orders the two accesses without a
            // lock.
            workerId = GetCallingThreadId();
        })
        .join();
    EXPECT_EQ(GetMainThreadId(), workerId);
    // A value other than zero is stored as it is, whether or not such a thread exists.
    SetMainThreadId(12345);
    EXPECT_EQ(GetMainThreadId(), 12345u);
    // Makes the test thread the main thread again, so that later tests in this process do not see
    // 12345.
    SetMainThreadId(0);
    EXPECT_EQ(GetMainThreadId(), GetCallingThreadId());
}

TEST(Environment, StringsAndIntegers)
{
    const Testing::ScopedEnvironmentVariable text("TALVOR_TEST_TEXT", "some value");
    EXPECT_EQ(GetEnvironmentString("TALVOR_TEST_TEXT"), "some value");
    EXPECT_EQ(GetEnvironmentString("TALVOR_TEST_UNSET_VARIABLE"), "");
    EXPECT_EQ(GetEnvironmentString(""), "");

    // The fallback of -1 is expected for unset, empty and non-numeric text and for values one
    // beyond either end of int. Leading blanks and a sign are accepted, and text after the digits
    // is dropped, so 12abc gives 12.
    const std::pair<std::optional<std::string>, int> cases[] = {
        {std::nullopt, -1}, {"", -1},     {"abc", -1}, {"2147483648", -1},      {"-2147483649", -1},
        {"12abc", 12},      {"  -7", -7}, {"+8", 8},   {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& [value, expected] : cases)
    {
        SCOPED_TRACE(value.value_or("(unset)"));
        // Lives for one pass of the loop, so the next case does not build on this one's value.
        const Testing::ScopedEnvironmentVariable number("TALVOR_TEST_NUMBER", value);
        EXPECT_EQ(GetEnvironmentInt("TALVOR_TEST_NUMBER", -1), expected);
    }
}

TEST(Environment, FeatureFlagsAreCaseSensitiveSubstrings)
{
    {
        const Testing::ScopedEnvironmentVariable unset("TALVOR_ENABLED_FEATURES", std::nullopt);
        EXPECT_FALSE(IsFeatureEnabled("TestTools"));
        // The empty name is contained in any text, even that of an unset variable.
        EXPECT_TRUE(IsFeatureEnabled(""));
    }
    // The value is searched as plain text and not split at the comma: TestTools is found between x
    // and y, and Tools inside TestTools.
    const Testing::ScopedEnvironmentVariable features("TALVOR_ENABLED_FEATURES", "xTestToolsy,Other");
    EXPECT_TRUE(IsFeatureEnabled("TestTools"));
    EXPECT_TRUE(IsFeatureEnabled("Tools"));
    EXPECT_TRUE(IsFeatureEnabled("Other"));
    EXPECT_FALSE(IsFeatureEnabled("testtools"));
    EXPECT_FALSE(IsFeatureEnabled("Missing"));
}

TEST(Environment, TempDirectoryKeepsCharactersOutsideLatin1AndFallsBackToTheSystemFolder)
{
    {
        const Testing::AnsiText folder = Testing::MakeAnsiText();
        const Testing::ScopedEnvironmentVariable temp("TEMP", "/tmp/" + folder.ansi);
        // The narrow form goes into the variable and the wide form has to come back, so a
        // conversion that lost characters would show.
        EXPECT_EQ(GetTempDirectory(), L"/tmp/" + folder.wide);
    }
    // Without the closing separator that the Windows standard library keeps.
    std::wstring system = Testing::WideOf(fs::temp_directory_path());
    while (system.size() > 3 && (system.back() == L'/' || system.back() == L'\\'))
        system.pop_back();
    // Unset and empty are treated alike: both lead to the system's folder.
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")})
    {
        const Testing::ScopedEnvironmentVariable temp("TEMP", value);
        EXPECT_EQ(GetTempDirectory(), system);
    }
}

TEST(Environment, AbsolutePathsJoinRelativeOnesToTheCurrentDirectory)
{
    const std::wstring current = GetCurrentDirectoryWide();
    ASSERT_FALSE(current.empty());
    const std::wstring separator(1, GetPathSeparatorsWide()[0]);
    // A leading dot and separator are removed, but a leading double dot further down is kept and
    // not resolved.
    EXPECT_EQ(GetAbsolutePath(L"." + separator + L"a.txt"), JoinPathWide(current, L"a.txt"));
    EXPECT_EQ(GetAbsolutePath(L"a.txt"), JoinPathWide(current, L"a.txt"));
    EXPECT_EQ(GetAbsolutePath(L".." + separator + L"a"), JoinPathWide(current, L".." + separator + L"a"));
    EXPECT_EQ(GetAbsolutePath(L""), current);
    // A drive prefix leaves the path untouched, even though no separator follows the colon.
    EXPECT_EQ(GetAbsolutePath(L"C:x"), L"C:x");
    EXPECT_EQ(GetAbsolutePath(separator + L"abs"), separator + L"abs");
    EXPECT_EQ(GetAbsolutePath(L"."), JoinPathWide(current, L"."));
}

TEST(Environment, CurrentDirectoryChangeLastsForItsScope)
{
    Testing::ScratchFolder folder;
    const std::wstring before = GetCurrentDirectoryWide();
    {
        const CurrentDirectoryChange change(folder.Wide());
        EXPECT_TRUE(change.changed);
        EXPECT_EQ(change.previousDirectory, before);
        EXPECT_EQ(GetCurrentDirectoryWide(), folder.Wide());
    }
    EXPECT_EQ(GetCurrentDirectoryWide(), before);
    {
        const CurrentDirectoryChange nothing(L"");
        EXPECT_FALSE(nothing.changed);
        const CurrentDirectoryChange missing(folder.Wide("missing"));
        EXPECT_FALSE(missing.changed);
        // The previous directory is filled in even though the change failed.
        EXPECT_EQ(missing.previousDirectory, before);
        EXPECT_EQ(GetCurrentDirectoryWide(), before);
    }
    EXPECT_TRUE(SetCurrentDirectoryWide(folder.Wide()));
    EXPECT_EQ(GetCurrentDirectoryWide(), folder.Wide());
    EXPECT_FALSE(SetCurrentDirectoryWide(folder.Wide("missing")));
    // A direct call has no scope that undoes it, so the test goes back itself, before the scratch
    // folder's object is destroyed.
    EXPECT_TRUE(SetCurrentDirectoryWide(before));
}

} // namespace
} // namespace Talvor

namespace Talvor
{
namespace
{

TEST(Environment, CommonAppDataPathJoinsTrimmedParts)
{
    Testing::ScratchFolder folder;
    const std::string common = folder.Narrow("common data");
    const Testing::ScopedEnvironmentVariable dataDirs("XDG_DATA_DIRS", common + ":/usr/share");
#if defined(_WIN32)
    // The machine's folder, which Windows names in "ProgramData" too.
    const std::wstring root = Platform::ReadEnvironmentVariableWide(L"ProgramData").value_or(L"unset");
#else
    // The first of the XDG data folders, made when missing.
    const std::wstring root = AnsiToWide(common);
#endif
    EXPECT_EQ(GetCommonAppDataPath(L"", L""), root);
    EXPECT_TRUE(DirectoryExists(root));
    // Blanks, tabs and line ends around a part are trimmed: a tab, App and a line feed become App.
    EXPECT_EQ(GetCommonAppDataPath(L" Vendor ", L"\tApp\n"), JoinPathWide(JoinPathWide(root, L"Vendor"), L"App"));
    // An empty part is left out together with its separator, so the other part follows the root
    // directly.
    EXPECT_EQ(GetCommonAppDataPath(L"", L"App"), JoinPathWide(root, L"App"));
    EXPECT_EQ(GetCommonAppDataPath(L"Vendor", L""), JoinPathWide(root, L"Vendor"));
}

TEST(Environment, CommonAppDataPathIsEmptyWithoutTheFolder)
{
    TALVOR_SKIP_ON_WINDOWS("the system's common folder, which cannot be made unavailable here");
    Testing::ScratchFolder folder;
    // A folder below a plain file can never be made.
    const std::string blocked = folder.WriteFile("file", "") + "/common";
    const Testing::ScopedEnvironmentVariable dataDirs("XDG_DATA_DIRS", blocked);
    // The result is empty as a whole; returning Vendor and App without a root would give a
    // relative path.
    EXPECT_EQ(GetCommonAppDataPath(L"Vendor", L"App"), L"");
}

} // namespace
} // namespace Talvor
