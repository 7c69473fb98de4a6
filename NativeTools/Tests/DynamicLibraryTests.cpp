#include "ScratchFolder.h"

#include "NativeTools/DynamicLibrary.h"
#include "NativeTools/Environment.h"
#include "NativeTools/Processes.h"
#include "NativeTools/SpecialFolders.h"
#include "NativeTools/TextConversions.h"
#include "Testing/NativeTools/LogCapture.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace Talvor
{
namespace
{

TEST(DynamicLibraryTest, LoadsFindsAndFreesALibrary)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX library names and procfs");
    ModuleHandle module = LoadDynamicLibrary(L"libm.so.6", nullptr);
    ASSERT_NE(module, nullptr);
    using Cosine = double (*)(double);
    const auto cosine = reinterpret_cast<Cosine>(GetLibraryFunction(module, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetLibraryFunction(module, "no_such_function_here"), nullptr);

    const std::wstring directory = GetModuleDirectory(module);
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), L'/');
    EXPECT_TRUE(std::filesystem::exists(Utf16ToUtf8(directory) + "libm.so.6"));
    EXPECT_NE(FreeDynamicLibrary(module), 0);
}

TEST(DynamicLibraryTest, ProgramDirectoryHasItsClosingSeparator)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX library names and procfs");
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(GetModuleDirectory(nullptr), Utf8ToUtf16(program.parent_path().string() + "/"));
}

TEST(DynamicLibraryTest, AMissingLibraryFillsTheErrorTextOrLogsAWarning)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX library names and procfs");
    Testing::LogCapture log;
    std::string errorText;
    EXPECT_EQ(LoadDynamicLibrary(L"/talvor/missing/libnothing.so", &errorText), nullptr);
    EXPECT_NE(errorText.find("libnothing.so"), std::string::npos) << errorText;
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(LoadDynamicLibrary(L"/talvor/missing/libnothing.so", nullptr), nullptr);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::LogLevels::Warning);
    EXPECT_EQ(lines[0].message, "Could not load /talvor/missing/libnothing.so, error: " + errorText);
}

TEST(DynamicLibraryTest, EnvironmentStringsReachChildProcesses)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX programs and the POSIX shell");
    EXPECT_STREQ(GetLibrarySearchPathVariable(), "LD_LIBRARY_PATH");
    EXPECT_EQ(GetPathListSeparator(), ':');
    ASSERT_TRUE(SetEnvironmentString("TALVOR_CHILD_SEES", "value with blanks"));
    std::string output;
    ASSERT_TRUE(RunCommand("printf %s \"$TALVOR_CHILD_SEES\"", nullptr, &output, nullptr, nullptr));
    EXPECT_EQ(output, "value with blanks");
    EXPECT_FALSE(SetEnvironmentString("", "x"));
}

TEST(DynamicLibraryTest, PathsWithCharactersBeyondTheBasicPlaneReachTheSystemIntact)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX library names and procfs");
    // U+1F600 in a folder name: a surrogate pair in wide text, one four-byte sequence on disk.
    Testing::ScratchFolder folder;
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::filesystem::create_directory(folder.Path() / ("lib" + emoji));
    ModuleHandle libm = LoadDynamicLibrary(L"libm.so.6", nullptr);
    ASSERT_NE(libm, nullptr);
    std::filesystem::create_symlink(Utf16ToUtf8(GetModuleDirectory(libm)) + "libm.so.6",
                                    folder.Path() / ("lib" + emoji) / "libm.so.6");
    std::string errorText;
    ModuleHandle linked = LoadDynamicLibrary(folder.Wide("lib" + emoji + "/libm.so.6"), &errorText);
    EXPECT_NE(linked, nullptr) << errorText;
    if (linked)
        FreeDynamicLibrary(linked);
    FreeDynamicLibrary(libm);

    const std::string data = folder.Narrow("data" + emoji);
    Testing::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data);
    EXPECT_EQ(GetLocalAppDataDirectory(), AnsiToWide(data));
    EXPECT_TRUE(std::filesystem::is_directory(data));
}

TEST(SpecialFoldersTest, FoldersComeFromTheXdgVariablesAndAreCreated)
{
    TALVOR_SKIP_ON_WINDOWS("the XDG folders");
    const Testing::ScratchFolder scratch;
    const std::filesystem::path& root = scratch.Path();
    const std::string home = (root / "home").string();
    const char* const variables[] = {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME"};
    std::vector<std::string> saved;
    for (const char* name : variables)
        saved.push_back(GetEnvironmentString(name));
    ASSERT_TRUE(SetEnvironmentString("HOME", home));
    ASSERT_TRUE(SetEnvironmentString("XDG_DATA_HOME", (root / "data/").string()));
    ASSERT_TRUE(
        SetEnvironmentString("XDG_DATA_DIRS", "relative/ignored:" + (root / "common").string() + ":/usr/share"));
    ASSERT_TRUE(SetEnvironmentString("XDG_CONFIG_HOME", (root / "config").string()));
    std::filesystem::create_directories(root / "config");
    {
        std::ofstream dirs(root / "config/user-dirs.dirs");
        dirs << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    }

    EXPECT_EQ(GetUserProfileDirectory(), Utf8ToUtf16(home));
    EXPECT_EQ(GetDocumentsDirectory(), Utf8ToUtf16(home + "/Papers"));
    EXPECT_EQ(GetLocalAppDataDirectory(), Utf8ToUtf16((root / "data").string()));
    EXPECT_EQ(GetCommonAppDataDirectory(), Utf8ToUtf16((root / "common").string()));
    EXPECT_EQ(GetSpecialFolder(SpecialFolderCommonAppData), GetCommonAppDataDirectory());
    EXPECT_EQ(GetSpecialFolder(0x7777), L"");
    for (const char* created : {"home/Papers", "data", "common"})
        EXPECT_TRUE(std::filesystem::is_directory(root / created)) << created;

    // Without the user-dirs file, the documents folder is the XDG default.
    std::filesystem::remove(root / "config/user-dirs.dirs");
    EXPECT_EQ(GetDocumentsDirectory(), Utf8ToUtf16(home + "/Documents"));
    for (std::size_t i = 0; i < saved.size(); ++i)
        SetEnvironmentString(variables[i], saved[i]);
}

} // namespace
} // namespace Talvor
