/*
 * Covers loading libraries, passing environment strings to child processes and finding the
 * system's special folders. Loading is tried with a library that is present, one that is missing,
 * and one reached through a folder name beyond the basic plane. The special folder tests differ by
 * platform: on Windows the results are compared with the environment, elsewhere the XDG variables
 * are pointed into a scratch folder first. Those variables belong to the whole process, so their
 * old values are put back at the end.
 */
#include "ScratchFolder.h"

#include "NativeTools/Directories.h"
#include "NativeTools/DynamicLibrary.h"
#include "NativeTools/Environment.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/Platform/DynamicLibrary.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/Utf8.h"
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

// A library that every system of its kind has, holding the C runtime's cosine, and a library that is nowhere.
#if defined(_WIN32)
constexpr wchar_t SystemLibrary[] = L"msvcrt.dll";
constexpr wchar_t MissingLibrary[] = L"C:\\talvor\\missing\\nothing.dll";
#else
constexpr wchar_t SystemLibrary[] = L"libm.so.6";
// The error text test looks for this file name in the system's message, so the two have to change
// together.
constexpr wchar_t MissingLibrary[] = L"/talvor/missing/libnothing.so";
#endif

TEST(DynamicLibraryTest, LoadsFindsAndFreesALibrary)
{
    ModuleHandle module = LoadDynamicLibrary(SystemLibrary, nullptr);
    ASSERT_NE(module, nullptr);
    using Cosine = double (*)(double);
    // The cast is valid because cos has C linkage and exactly this signature; nothing checks that
    // at run time.
    const auto cosine = reinterpret_cast<Cosine>(GetLibraryFunction(module, "cos"));
    ASSERT_NE(cosine, nullptr);
    // An exact comparison is fine here, since the cosine of zero is exactly 1.
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetLibraryFunction(module, "no_such_function_here"), nullptr);

    const std::wstring directory = GetModuleDirectory(module);
    ASSERT_FALSE(directory.empty());
    // The directory ends in a separator, which is why the next check can append the file name
    // directly.
    EXPECT_EQ(directory.back(), GetPathSeparator());
    EXPECT_TRUE(FileExists(directory + SystemLibrary));
    EXPECT_NE(FreeDynamicLibrary(module), 0);
}

TEST(DynamicLibraryTest, ProgramDirectoryHasItsClosingSeparator)
{
#if defined(_WIN32)
    const std::filesystem::path program =
        Platform::ToFileSystemPath(Platform::Utf8AsWide(Platform::GetLibraryFilePath(nullptr)));
#else
    // /proc/self/exe is a symbolic link to the running program, and canonical resolves it to the
    // real path.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
#endif
    ASSERT_TRUE(program.has_parent_path());
    // A null module stands for the program itself.
    EXPECT_EQ(GetModuleDirectory(nullptr), Testing::WideOf(program.parent_path()) + GetPathSeparator());
}

// The caller chooses where the reason goes: with a string it lands there and the log stays empty,
// with a null pointer it becomes one warning.
TEST(DynamicLibraryTest, AMissingLibraryFillsTheErrorTextOrLogsAWarning)
{
    Testing::LogCapture log;
    std::string errorText;
    EXPECT_EQ(LoadDynamicLibrary(MissingLibrary, &errorText), nullptr);
#if defined(_WIN32)
    // The system's text for ERROR_MOD_NOT_FOUND.
    EXPECT_TRUE(errorText.ends_with(" (0x7e)")) << errorText;
#else
    EXPECT_NE(errorText.find("libnothing.so"), std::string::npos) << errorText;
#endif
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_EQ(LoadDynamicLibrary(MissingLibrary, nullptr), nullptr);
    const auto lines = log.Lines();
    // Must hold before lines[0] is read.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::LogLevels::Warning);
    // Both calls fail for the same reason, so the text from the first one also has to appear at
    // the end of the warning.
    EXPECT_EQ(lines[0].message, "Could not load " + Utf16ToUtf8(MissingLibrary) + ", error: " + errorText);
}

TEST(DynamicLibraryTest, EnvironmentStringsReachChildProcesses)
{
#if defined(_WIN32)
    EXPECT_STREQ(GetLibrarySearchPathVariable(), "PATH");
    EXPECT_EQ(GetPathListSeparator(), ';');
    const char* const show = "echo %TALVOR_CHILD_SEES%";
    // echo ends its output with a carriage return and a line feed, whereas printf %s in the other
    // branch adds nothing.
    const std::string shown = std::string("value with blanks") + "\r\n";
#else
    EXPECT_STREQ(GetLibrarySearchPathVariable(), "LD_LIBRARY_PATH");
    EXPECT_EQ(GetPathListSeparator(), ':');
    // The inner quotes keep the shell from splitting the value at its blanks, which would have
    // printf run the words together.
    const char* const show = "printf %s \"$TALVOR_CHILD_SEES\"";
    const std::string shown = "value with blanks";
#endif
    // The variable is set in this process and never passed to RunCommand, so the child can see it
    // only by inheriting the environment.
    ASSERT_TRUE(SetEnvironmentString("TALVOR_CHILD_SEES", "value with blanks"));
    std::string output;
    ASSERT_TRUE(RunCommand(show, nullptr, &output, nullptr, nullptr));
    EXPECT_EQ(output, shown);
    // An empty name is refused.
    EXPECT_FALSE(SetEnvironmentString("", "x"));
}

TEST(DynamicLibraryTest, PathsWithCharactersBeyondTheBasicPlaneReachTheSystemIntact)
{
    // U+1F600 in a folder name: a surrogate pair in wide text, one four-byte sequence or two UTF-16 units on disk.
    Testing::ScratchFolder folder;
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string library = "lib" + emoji;
    std::filesystem::create_directory(folder.PathOf(library));
#if defined(_WIN32)
    // A copy of the test program (a link would name the program's own file, which is loaded already): Windows
    // loads a program as a library without running it.
    std::filesystem::copy_file(Platform::ToFileSystemPath(Platform::Utf8AsWide(Platform::GetLibraryFilePath(nullptr))),
                               folder.PathOf(library) / "copy.exe");
    std::string errorText;
    ModuleHandle linked = LoadDynamicLibrary(folder.Wide(library) + GetPathSeparator() + L"copy.exe", &errorText);
    ASSERT_NE(linked, nullptr) << errorText;
    EXPECT_EQ(GetModuleDirectory(linked), folder.Wide(library) + GetPathSeparator());
    FreeDynamicLibrary(linked);
#else
    // The library is loaded by its plain name first, just to learn which directory it lives in;
    // the link made below needs that path as its target.
    ModuleHandle libm = LoadDynamicLibrary(L"libm.so.6", nullptr);
    ASSERT_NE(libm, nullptr);
    std::filesystem::create_symlink(Utf16ToUtf8(GetModuleDirectory(libm)) + "libm.so.6",
                                    folder.PathOf(library) / "libm.so.6");
    std::string errorText;
    ModuleHandle linked = LoadDynamicLibrary(folder.Wide(library + "/libm.so.6"), &errorText);
    // A soft check with a test for null after it, so that libm is still freed when loading through
    // the link fails.
    EXPECT_NE(linked, nullptr) << errorText;
    if (linked)
        FreeDynamicLibrary(linked);
    FreeDynamicLibrary(libm);

    // The XDG folder of the POSIX build; the shell's folders are the system's own.
    const std::string data = folder.Narrow("data" + emoji);
    Testing::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", data);
    EXPECT_EQ(GetLocalAppDataDirectory(), AnsiToWide(data));
    EXPECT_TRUE(std::filesystem::is_directory(data));
#endif
}

#if defined(_WIN32)
// The shell's folders are those that Windows also names in the environment of every process.
TEST(SpecialFoldersTest, FoldersComeFromTheShellAndHaveNoClosingSeparator)
{
    const std::pair<std::wstring, const wchar_t*> folders[] = {
        {GetUserProfileDirectory(), L"USERPROFILE"},
        {GetLocalAppDataDirectory(), L"LOCALAPPDATA"},
        {GetCommonAppDataDirectory(), L"ProgramData"},
        {GetProgramFilesDirectory(), L"ProgramFiles"},
    };
    for (const auto& [folder, variable] : folders)
    {
        // A missing variable turns into the word unset, which makes the comparison fail instead of
        // passing on two empty texts.
        EXPECT_EQ(folder, Platform::ReadEnvironmentVariableWide(variable).value_or(L"unset")) << Utf16ToUtf8(variable);
        EXPECT_TRUE(DirectoryExists(folder)) << Utf16ToUtf8(folder);
    }
    const std::wstring documents = GetDocumentsDirectory();
    ASSERT_FALSE(documents.empty());
    EXPECT_NE(documents.back(), L'\\');
    EXPECT_TRUE(DirectoryExists(documents));
    EXPECT_EQ(GetSpecialFolder(SpecialFolderCommonAppData), GetCommonAppDataDirectory());
    // An unknown folder number gives an empty path and no error.
    EXPECT_EQ(GetSpecialFolder(0x7777), L"");
}
#endif

TEST(SpecialFoldersTest, FoldersComeFromTheXdgVariablesAndAreCreated)
{
    TALVOR_SKIP_ON_WINDOWS("the XDG folders (the shell's folders have a test of their own)");
    const Testing::ScratchFolder scratch;
    const std::filesystem::path& root = scratch.Path();
    const std::string home = (root / "home").string();
    const char* const variables[] = {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME"};
    // The old values are kept in the order of the names array, and the loop at the end restores
    // them by the same index.
    std::vector<std::string> saved;
    for (const char* name : variables)
        saved.push_back(GetEnvironmentString(name));
    ASSERT_TRUE(SetEnvironmentString("HOME", home));
    // The closing slash is deliberate input: the expected result further down is the path without
    // it.
    ASSERT_TRUE(SetEnvironmentString("XDG_DATA_HOME", (root / "data/").string()));
    ASSERT_TRUE(
        SetEnvironmentString("XDG_DATA_DIRS", "relative/ignored:" + (root / "common").string() + ":/usr/share"));
    ASSERT_TRUE(SetEnvironmentString("XDG_CONFIG_HOME", (root / "config").string()));
    std::filesystem::create_directories(root / "config");
    {
        std::ofstream dirs(root / "config/user-dirs.dirs");
        // $HOME in the value is replaced, so $HOME/Papers becomes the scratch home followed by
        // /Papers. The desktop line before it shows that the right key is picked and not simply
        // the first one.
        dirs << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    }

    EXPECT_EQ(GetUserProfileDirectory(), Utf8ToUtf16(home));
    EXPECT_EQ(GetDocumentsDirectory(), Utf8ToUtf16(home + "/Papers"));
    EXPECT_EQ(GetLocalAppDataDirectory(), Utf8ToUtf16((root / "data").string()));
    EXPECT_EQ(GetCommonAppDataDirectory(), Utf8ToUtf16((root / "common").string()));
    EXPECT_EQ(GetSpecialFolder(SpecialFolderCommonAppData), GetCommonAppDataDirectory());
    EXPECT_EQ(GetSpecialFolder(0x7777), L"");
    // The test itself created nothing but config, so these three folders, including the parent
    // home, were made by the lookups above.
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
