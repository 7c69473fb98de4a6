#include "NativeTools/FileTools.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/Platform/OwnFiles.h"
#include "NativeTools/Platform/Utf8.h"

#include "ScratchFolder.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Talvor
{
namespace
{
namespace fs = std::filesystem;

class FileToolsTest : public ::testing::Test
{
protected:
    Testing::ScratchFolder folder_;
};

// Bytes that a text-mode or code-page conversion would change.
const std::string RawBytes("a\r\nb\0c\xff\n", 8);

TEST_F(FileToolsTest, FileExistsOnlyForEntriesThatAreNoDirectories)
{
    folder_.WriteFile("file.txt", "x");
    EXPECT_TRUE(FileExists(folder_.Wide("file.txt")));
    EXPECT_FALSE(FileExists(folder_.Wide()));
    EXPECT_FALSE(FileExists(folder_.Wide("missing")));
    EXPECT_FALSE(FileExists(L""));
}

TEST_F(FileToolsTest, FileSizeByNarrowAndWidePath)
{
    // A narrow path reaches what the ANSI code page can name; a wide path reaches any name.
    const std::string ansiName = Platform::WideAsUtf8(Testing::MakeAnsiText().wide) + ".bin";
    folder_.WriteFile(ansiName, std::string(1000000, 'x'));
    EXPECT_EQ(GetFileSize(folder_.Narrow(ansiName)), 1000000u);
    const std::string name = "\u0444\u0430\u0439\u043b \u20ac\U0001F600.bin";
    folder_.WriteFile(name, std::string(1000000, 'x'));
    EXPECT_EQ(GetFileSize(folder_.Wide(name)), 1000000u);
#if !defined(_WIN32)
    EXPECT_EQ(GetFileSize(folder_.Narrow(name)), 1000000u); // UTF-8 names every character
#endif
    EXPECT_EQ(GetFileSize(folder_.Wide("missing")), 0u);
    EXPECT_EQ(GetFileSize(folder_.Narrow("missing")), 0u);
    EXPECT_EQ(GetFileSize(std::wstring_view()), 0u);
    EXPECT_EQ(GetFileSize(std::string_view()), 0u);
}

TEST_F(FileToolsTest, ReadFileContentsGivesTheBytesUnchanged)
{
    const std::string name = "r\u00e9sum\u00e9.dat";
    folder_.WriteFile(name, RawBytes);
    EXPECT_EQ(ReadFileContents(folder_.Narrow(name)), RawBytes);
    EXPECT_EQ(ReadFileContents(folder_.Wide(name)), RawBytes);
    folder_.WriteFile("empty", "");
    EXPECT_EQ(ReadFileContents(folder_.Wide("empty")), "");
    EXPECT_EQ(ReadFileContents(folder_.Wide("missing")), "");
    EXPECT_EQ(ReadFileContents(folder_.Narrow("missing")), "");
    EXPECT_EQ(ReadFileContents(folder_.Wide()), "");
}

TEST_F(FileToolsTest, ReadFileIntoNeedsRoomForTheWholeFile)
{
    const std::string file = folder_.WriteFile("data", "abcd");
    std::vector<char> shortBuffer(3, '-');
    EXPECT_FALSE(ReadFileInto(file, shortBuffer));
    EXPECT_EQ(std::string(shortBuffer.begin(), shortBuffer.end()), "---");

    std::vector<char> exact(4, '-');
    EXPECT_TRUE(ReadFileInto(file, exact));
    EXPECT_EQ(std::string(exact.begin(), exact.end()), "abcd");

    std::vector<char> larger(6, '-');
    EXPECT_TRUE(ReadFileInto(file, larger));
    EXPECT_EQ(std::string(larger.begin(), larger.end()), "abcd--");

    EXPECT_FALSE(ReadFileInto("", larger));
    EXPECT_FALSE(ReadFileInto(folder_.Narrow("missing"), larger));
    folder_.WriteFile("empty", "");
    EXPECT_TRUE(ReadFileInto(folder_.Narrow("empty"), Span<char>()));
}

TEST_F(FileToolsTest, WriteFileContentsReplacesTheFile)
{
    const std::string file = folder_.WriteFile("out.bin", "a much longer old content");
    EXPECT_TRUE(WriteFileContents(file, Span<const char>(RawBytes.data(), static_cast<int>(RawBytes.size()))));
    EXPECT_EQ(ReadFileContents(file), RawBytes);
    EXPECT_TRUE(WriteFileContents(file, Span<const char>()));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_FALSE(WriteFileContents(folder_.Narrow("missing/out.bin"), Span<const char>("x", 1)));
    EXPECT_FALSE(WriteFileContents(folder_.Narrow(), Span<const char>("x", 1)));
}

TEST_F(FileToolsTest, AppendTextToFileKeepsOrderAndWritesThePlatformNewline)
{
    const std::wstring file = folder_.Wide("log \u20ac.txt");
    EXPECT_TRUE(AppendTextToFile(file, "first\n"));
    EXPECT_TRUE(AppendTextToFile(file, "second"));
    EXPECT_EQ(ReadFileContents(file), std::string("first") + Platform::LineEnd + "second");
    EXPECT_FALSE(AppendTextToFile(folder_.Wide("missing/x.txt"), "x"));
}

TEST_F(FileToolsTest, OpenFileStreamsReportWhetherTheyAreUsable)
{
    std::ofstream output;
    EXPECT_TRUE(OpenOutputFile(output, folder_.Wide("stream.txt"), std::ios_base::binary));
    output << "written";
    output.close();
    std::ifstream input;
    EXPECT_TRUE(OpenInputFile(input, folder_.Wide("stream.txt"), std::ios_base::binary));
    std::string text;
    input >> text;
    EXPECT_EQ(text, "written");

    std::ofstream missingFolder;
    EXPECT_FALSE(OpenOutputFile(missingFolder, folder_.Wide("missing/x"), std::ios_base::trunc));
    std::ifstream missingFile;
    EXPECT_FALSE(OpenInputFile(missingFile, folder_.Wide("missing"), {}));
}

// The files that hold credentials are closed to others from the moment they exist: with no umask to
// narrow the mode, the mode given at creation is the one the file has, before any caller fixes it up.
TEST_F(FileToolsTest, NewOwnerOnlyFilesAreOwnerOnlyFromTheirCreation)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX links, file modes and FIFOs");
    struct Made
    {
        const char* name;
        bool (*make)(const std::wstring&);
    };
    const Made makers[] = {
        {"created", [](const std::wstring& path) { return Platform::CreateOwnerOnlyFile(path); }},
        {"written", [](const std::wstring& path) { return Platform::WriteNewOwnerOnlyFile(path, "secret"); }},
    };
    const mode_t previous = ::umask(0);
    for (const Made& made : makers)
    {
        const std::wstring path = folder_.Wide(made.name);
        const bool created = made.make(path);
        struct stat status
        {
        };
        const bool found = ::stat(folder_.Narrow(made.name).c_str(), &status) == 0;
        // A second creation at the same path, or through a link planted there, is refused.
        fs::create_symlink(folder_.Path() / made.name, folder_.Path() / (std::string(made.name) + "-link"));
        const bool again = made.make(path);
        const bool throughLink = made.make(folder_.Wide(std::string(made.name) + "-link"));
        ::umask(previous);
        ASSERT_TRUE(created && found) << made.name;
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(S_IRUSR | S_IWUSR)) << made.name;
        EXPECT_FALSE(again) << made.name;
        EXPECT_FALSE(throughLink) << made.name;
        ::umask(0);
    }
    ::umask(previous);
}

} // namespace
} // namespace Talvor
