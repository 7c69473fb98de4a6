/*
 * Exercises creating, removing, testing and listing directories against real files in a scratch
 * folder. The tests set up their starting state with std::filesystem or the folder's own helpers,
 * call the function in question, and then often look at the disk again to see that nothing else
 * changed. The iterator tests rely on a null Current() as the end mark and on copies that move
 * together. One test lets several threads compete for the same directory.
 */
#include "NativeTools/Directories.h"
#include "NativeTools/DirectoryIterator.h"
#include "NativeTools/Environment.h"
#include "NativeTools/PathUtilities.h"

#include "ScratchFolder.h"
#include "Testing/NativeTools/ThreadBarrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace Talvor
{
namespace
{
namespace fs = std::filesystem;

// The test framework builds a new fixture object for each test, so folder_ is constructed before a
// test body runs and destroyed after it.
class DirectoryTest : public ::testing::Test
{
protected:
    Testing::ScratchFolder folder_;
};

TEST_F(DirectoryTest, DirectoryExistsOnlyForDirectories)
{
    const std::string file = folder_.WriteFile("file.txt", "x");
    const std::wstring root(1, GetPathSeparator());
    EXPECT_TRUE(DirectoryExists(folder_.Narrow()));
    EXPECT_TRUE(DirectoryExists(folder_.Wide()));
    EXPECT_TRUE(DirectoryExists(root));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_FALSE(DirectoryExists(folder_.Wide("file.txt")));
    EXPECT_FALSE(DirectoryExists(folder_.Narrow("missing")));
    EXPECT_FALSE(DirectoryExists(std::wstring()));
}

TEST_F(DirectoryTest, EnsureDirectoryCreatesTheLastComponentOnly)
{
    EXPECT_TRUE(EnsureDirectory(folder_.Narrow()));
    EXPECT_TRUE(EnsureDirectory(folder_.Wide("new \u00e9")));
    EXPECT_TRUE(fs::is_directory(folder_.PathOf("new \u00e9")));
    // The directory exists by now, and finding it there counts as success just as creating it
    // does.
    EXPECT_TRUE(EnsureDirectory(folder_.Narrow("new \u00e9")));
    // The parent is absent, so the call fails, and the next check shows that it did not create the
    // parent on the way either.
    EXPECT_FALSE(EnsureDirectory(folder_.Narrow("missing/child")));
    EXPECT_FALSE(fs::exists(folder_.Path() / "missing"));
    folder_.WriteFile("plain", "");
    // A plain file holds the name. Something being there is not enough for success; it has to be a
    // directory.
    EXPECT_FALSE(EnsureDirectory(folder_.Wide("plain")));
}

// Eight threads run 100 rounds, which makes 800 calls to EnsureDirectory. A thread that loses the
// race finds the directory made by another and must still report success.
TEST_F(DirectoryTest, EnsureDirectorySucceedsForEveryThreadThatRacesToCreateIt)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 100;
    const std::wstring target = folder_.Wide("contested");
    // Atomic because the workers increment it concurrently; it is checked once after they have
    // been joined.
    std::atomic<int> failures{0};
    // The removal is handed to the barrier rather than done by the threads themselves, since a
    // thread removing the folder during a round would disturb the others.
    Testing::ThreadBarrier start(threadCount, [&] { RemoveEmptyDirectory(target); });
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    start.ArriveAndWait();
                    if (!EnsureDirectory(target))
                        ++failures;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(DirectoryTest, RemoveEmptyDirectoryRemovesNothingElse)
{
    fs::create_directory(folder_.Path() / "full");
    folder_.WriteFile("full/keep.txt", "x");
    fs::create_directory(folder_.Path() / "empty");
    // A directory with content is refused, and the file inside must survive the attempt.
    EXPECT_FALSE(RemoveEmptyDirectory(folder_.Narrow("full")));
    EXPECT_TRUE(fs::exists(folder_.Path() / "full" / "keep.txt"));
    EXPECT_TRUE(RemoveEmptyDirectory(folder_.Wide("empty")));
    EXPECT_FALSE(fs::exists(folder_.Path() / "empty"));
    // The directory went away with the previous call, so a second removal reports failure instead
    // of treating absence as success.
    EXPECT_FALSE(RemoveEmptyDirectory(folder_.Wide("empty")));
    EXPECT_FALSE(RemoveEmptyDirectory(folder_.Narrow("full/keep.txt")));
}

TEST_F(DirectoryTest, RemoveFileDeletesFilesButNoDirectories)
{
    folder_.WriteFile("file.txt", "x");
    fs::create_directory(folder_.Path() / "sub");
    EXPECT_TRUE(RemoveFile(folder_.Wide("file.txt")));
    EXPECT_FALSE(fs::exists(folder_.Path() / "file.txt"));
    EXPECT_FALSE(RemoveFile(folder_.Wide("file.txt")));
    EXPECT_FALSE(RemoveFile(folder_.Wide("sub")));
    EXPECT_TRUE(fs::is_directory(folder_.Path() / "sub"));
    // A path with an embedded NUL must not act on the shorter path before it.
    EXPECT_FALSE(RemoveFile(folder_.Wide("sub") + std::wstring(1, L'\0') + L"x"));
}

TEST_F(DirectoryTest, CurrentDirectoryInTheAnsiCodePage)
{
    // On Windows the last character is outside the code page and comes out as its default character.
    const std::string name = "d\u00e9j\u00e0 \u20ac \u4e00";
    fs::create_directory(folder_.PathOf(name));
    const CurrentDirectoryChange change(folder_.Wide(name));
    // Has to hold before going on, because the comparisons below would otherwise look at the
    // directory the process was in before.
    ASSERT_TRUE(change.changed);
    EXPECT_EQ(GetFileNameWide(GetCurrentDirectoryWide()), GetFileNameWide(folder_.Wide(name)));
    EXPECT_EQ(GetCurrentDirectoryAnsi(), WideToAnsi(GetCurrentDirectoryWide()));
#if defined(_WIN32)
    // In code page 1252 the two accented letters are E9 and E0 and the euro sign is 80; the final
    // character has no place there and becomes a question mark.
    EXPECT_EQ(GetFileName(GetCurrentDirectoryAnsi()), "d\xE9j\xE0 \x80 ?");
#else
    EXPECT_EQ(GetFileName(GetCurrentDirectoryAnsi()), name);
#endif
}

// Lists every entry of the iteration as name -> IsDirectory, checking each path on the way.
std::map<std::wstring, bool> List(const std::wstring& directory)
{
    // The map orders entries by name, so the comparison does not depend on the order in which the
    // file system delivers them.
    std::map<std::wstring, bool> entries;
    for (DirectoryIterator it(directory); it.Current() != nullptr; it.Next())
    {
        const std::wstring path = it.Current()->GetPath();
        EXPECT_EQ(path, JoinPathWide(directory, GetFileNameWide(path)));
        entries[GetFileNameWide(path)] = it.Current()->IsDirectory();
    }
    return entries;
}

TEST_F(DirectoryTest, IteratorListsFilesAndSubdirectories)
{
    folder_.WriteFile("a.txt", "a");
    folder_.WriteFile("b.txt", "b");
    fs::create_directory(folder_.Path() / "sub");
    const std::map<std::wstring, bool> expected{{L"a.txt", false}, {L"b.txt", false}, {L"sub", true}};
    EXPECT_EQ(List(folder_.Wide()), expected);
}

TEST_F(DirectoryTest, IteratorIsAtTheEndAtOnceWithoutEntries)
{
    fs::create_directory(folder_.Path() / "empty");
    folder_.WriteFile("file.txt", "x");
    // An empty directory, a missing one, a plain file and an empty path all give an iteration
    // without entries and without an exception.
    for (const std::wstring& path :
         {folder_.Wide("empty"), folder_.Wide("missing"), folder_.Wide("file.txt"), std::wstring()})
    {
        DirectoryIterator it(path);
        EXPECT_EQ(it.Current(), nullptr);
        // Advancing past the end does nothing.
        EXPECT_EQ(it.Next().Next().Current(), nullptr);
    }
}

TEST_F(DirectoryTest, EntryDeletedAfterListingIsNoDirectory)
{
    fs::create_directory(folder_.Path() / "gone");
    DirectoryIterator it(folder_.Wide());
    ASSERT_NE(it.Current(), nullptr);
    // The entry is kept across the deletion. IsDirectory changes from true to false on the same
    // object, so the answer follows the disk and is not remembered from the listing.
    const DirectoryEntry* entry = it.Current();
    EXPECT_TRUE(entry->IsDirectory());
    fs::remove(folder_.Path() / "gone");
    EXPECT_FALSE(entry->IsDirectory());
    EXPECT_EQ(it.Next().Current(), nullptr);
}

TEST_F(DirectoryTest, CopiesShareOnePosition)
{
    folder_.WriteFile("a", "");
    folder_.WriteFile("b", "");
    DirectoryIterator first(folder_.Wide());
    DirectoryIterator copy = first;
    ASSERT_NE(first.Current(), nullptr);
    const DirectoryEntry* entry = first.Current();
    // The path is copied as text before the move, because the same entry object gives a different
    // path afterwards.
    const std::wstring firstPath = entry->GetPath();
    copy.Next();
    // Both copies now stand on the second entry, through the same entry object.
    ASSERT_EQ(first.Current(), entry);
    EXPECT_NE(first.Current()->GetPath(), firstPath);
    copy.Next();
    EXPECT_EQ(copy.Current(), nullptr);
    // The end is shared as well: moving the copy past the last entry leaves the first iterator
    // without a current entry.
    EXPECT_EQ(first.Current(), nullptr);
    EXPECT_EQ(first.Next().Current(), nullptr);
}

TEST_F(DirectoryTest, IteratorThrowsWhenTheSystemRefusesTheDirectory)
{
    const fs::path locked = folder_.Path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::none);
    // The error_code overload reports a refusal instead of throwing. No error means that the
    // permissions do not bind this user, as with root, and the test would have nothing to observe.
    std::error_code readable;
    fs::directory_iterator probe(locked, readable);
    if (!readable)
        GTEST_SKIP() << "this user can read any directory";
    try
    {
        // Unlike a missing directory, which just gives no entries, one that exists but may not be
        // read makes the constructor throw.
        DirectoryIterator it(folder_.Wide("locked"));
        ADD_FAILURE() << "no exception";
    }
    catch (const fs::filesystem_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("directory_iterator::directory_iterator"), std::string::npos);
        EXPECT_EQ(error.path1(), locked);
    }
}

} // namespace
} // namespace Talvor
