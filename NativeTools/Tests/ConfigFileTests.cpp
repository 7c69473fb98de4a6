/*
 * Tests ConfigFile, which reads and rewrites files of KEY=value lines, against real files in
 * scratch folders. The common pattern is to write bytes, make a call and compare the result with
 * the bytes left on disk, since a refused call must leave the file as it was. A ConfigFile
 * remembers values it has read or written, so a test that wants to know what the file holds asks a
 * new object. Later tests make opens fail through a filter, plant things that are not the user's
 * own files, and let threads and processes write at the same time.
 */
#include "NativeTools/ConfigFile.h"
#include "NativeTools/Platform/DynamicLibrary.h"
#include "NativeTools/Platform/Environment.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/Platform/Process.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/Tests/ScratchFolder.h"
#include "Testing/NativeTools/LogCapture.h"
#include "Testing/NativeTools/PlantedFiles.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <latch>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

using namespace Talvor;
using Talvor::Testing::ScopedEnvironmentVariable;
using Talvor::Testing::ScratchFolder;

namespace
{

// Binary mode keeps line ends as stored, so \r\n and \n can be told apart. A file that cannot be
// opened reads as empty text.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Lock and temporary files count too, which is how tests notice anything left behind. The empty
// braces make the end iterator.
std::size_t CountEntries(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The names in the folder, sorted.
std::vector<std::string> EntryNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the names comparable with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of a settings file that holds these lines: each ends with the platform's line end.
std::string Lines(std::initializer_list<std::string_view> lines)
{
    std::string bytes;
    for (const std::string_view line : lines)
        bytes.append(line).append(Platform::LineEnd);
    return bytes;
}

// Neither group nor others may read or write the file. Windows keeps access rights in the file's access list,
// which the standard library's permissions do not show; there the owner-only list is the platform layer's own.
void ExpectClosedToOthers(const std::filesystem::path& path)
{
#if defined(_WIN32)
    static_cast<void>(path);
#else
    EXPECT_EQ(std::filesystem::status(path).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
#endif
}

// True when this process can read a file it has no read permission for (running as root).
bool PermissionsAreIgnored(const ScratchFolder& folder)
{
    // Finds out by trying: takes every permission from a file and sees whether it still opens. The
    // probe gets its rights back and is removed, so that the folder is left without it.
    const std::string probe = folder.WriteFile("probe", "x");
    std::filesystem::permissions(probe, std::filesystem::perms::none);
    const bool readable = std::ifstream(probe).is_open();
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    std::filesystem::remove(probe);
    return readable;
}

// The key must start the line, match in case and be followed directly by an equals sign; a blank
// before or after the key makes the line a different one. The value is what follows, trimmed of
// blanks and the \r, and may hold further equals signs. Of two equal keys the first wins. A key
// not found leaves the caller's value alone.
TEST(ConfigFileTest, GetValueFindsLinesThatBeginWithTheKeyAndEquals)
{
    struct Case
    {
        std::string content;
        bool found;
        std::string value;
    };
    const Case cases[] = {
        {"USER_KEY=  abc \r\n", true, "abc"},
        {"USER_KEY=abc", true, "abc"}, // no final line feed
        {"USER_KEY=", true, ""},
        {"USER_KEY=a=b", true, "a=b"},
        {" USER_KEY=abc\n", false, ""},
        {"USER_KEY =abc\n", false, ""},
        {"USER_KEY2=x\n", false, ""},
        {"user_key=x\n", false, ""},
        {"; comment\nOTHER=1\n\nUSER_KEY=\tlast\t\n", true, "last"},
        {"USER_KEY=first\nUSER_KEY=second\n", true, "first"},
    };
    ScratchFolder folder;
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "case" + std::to_string(index++) + ".ini";
        folder.WriteFile(name, c.content);
        ConfigFile config(folder.Wide(name));
        std::string value = "untouched";
        EXPECT_EQ(config.GetValue("USER_KEY", value), c.found) << c.content;
        EXPECT_EQ(value, c.found ? c.value : "untouched") << c.content;
    }
}

// Looking up a key in a missing file fails and leaves the caller's value; the first SetValue then
// makes the file, closed to group and others where POSIX modes apply.
TEST(ConfigFileTest, MissingFileFindsNothingAndIsCreatedBySetValue)
{
    ScratchFolder folder;
    ConfigFile config(folder.Wide("Wrenlo.ini"));
    EXPECT_FALSE(config.Exists());
    std::string value = "untouched";
    EXPECT_FALSE(config.GetValue("USER_KEY", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(config.SetValue("USER_KEY", "abc"));
    EXPECT_TRUE(config.Exists());
    EXPECT_EQ(ReadBytes(folder.Path() / "Wrenlo.ini"), Lines({"USER_KEY=abc"}));
    // Beside it only the lock file that writers take turns on.
    EXPECT_EQ(EntryNames(folder.Path()), (std::vector<std::string>{"Wrenlo.ini", "Wrenlo.ini.lock"}));

    ExpectClosedToOthers(folder.Path() / "Wrenlo.ini");

    // Neither a folder nor an empty path counts as an existing settings file.
    EXPECT_FALSE(ConfigFile(folder.Wide()).Exists());
    EXPECT_FALSE(ConfigFile(L"").Exists());
}

// A line break in a value would start a second line: ctx\nUSER_KEY=stolen would put a setting of
// USER_KEY into the file. Keys may hold neither a line break nor an equals sign, since A=B with
// value c would be stored as A=B=c and read as key A with value B=c. An equals sign in a value is
// accepted because a line is split at its first one.
TEST(ConfigFileTest, AValueCannotAddASettingOfItsOwn)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("Wrenlo.ini", "USER_KEY=secret\n");
    ConfigFile config(folder.Wide("Wrenlo.ini"));
    for (const char* value : {"ctx\nUSER_KEY=stolen", "ctx\rUSER_KEY=stolen", "\n"})
        EXPECT_FALSE(config.SetValue("CONTEXT_KEY", value)) << value;
    EXPECT_FALSE(config.SetValue("CONTEXT_KEY", L"ctx\nUSER_KEY=stolen"));
    EXPECT_FALSE(config.SetValue("USER_KEY=x\nA", "b"));
    EXPECT_FALSE(config.SetValue("A=B", "c"));
    EXPECT_EQ(ReadBytes(path), "USER_KEY=secret\n");
    // A refused value must not be in the object's memory either, or GetValue would return it
    // although the file lacks it.
    std::string value;
    EXPECT_FALSE(config.GetValue("CONTEXT_KEY", value));
    EXPECT_TRUE(config.GetValue("USER_KEY", value));
    EXPECT_EQ(value, "secret");
    EXPECT_TRUE(config.SetValue("CONTEXT_KEY", "ctx=with=equals"));
    EXPECT_EQ(ReadBytes(path), Lines({"USER_KEY=secret", "CONTEXT_KEY=ctx=with=equals"}));
}

TEST(ConfigFileTest, ANewFileIsNeverOpenToOthersAndAPlantedTemporaryIsNotFollowed)
{
    TALVOR_SKIP_ON_WINDOWS("symbolic links, which MinGW's standard library cannot make");
    ScratchFolder folder;
    const std::filesystem::path target = folder.Path() / "Wrenlo.ini";
    // Writes that find their temporary name taken by a link fail without touching what it points to.
    const std::string victim = folder.WriteFile("victim", "keep");
    // The names follow the pattern of ConfigFile's temporary files, with this process's id, so a
    // write that followed a link would overwrite the victim.
    for (unsigned i = 0; i < 64; ++i)
        std::filesystem::create_symlink(victim, folder.Path() / ("Wrenlo.ini." + std::to_string(GetCallingProcessId()) +
                                                                 "-" + std::to_string(i) + ".tmp"));
    ConfigFile config(folder.Wide("Wrenlo.ini"));
    std::string value;
    bool stored = false;
    // An attempt that meets a planted name may fail, so it is repeated until one is stored.
    for (int attempt = 0; attempt < 64 && !stored; ++attempt)
        stored = config.SetValue("USER_KEY", "abc");
    EXPECT_EQ(ReadBytes(victim), "keep");
    ASSERT_TRUE(stored);
    EXPECT_EQ(ReadBytes(target), Lines({"USER_KEY=abc"}));
    ExpectClosedToOthers(target);
}

// SetValue changes the first line of a key and leaves a duplicate alone, while RemoveValue takes
// out every line of the key; otherwise the duplicate would come to light as the new value. A key
// not yet present goes to the end. The rewrite also gives the last line the line end it lacked.
TEST(ConfigFileTest, SetValueReplacesTheFirstSettingAndKeepsEveryOtherLine)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("a.ini", "; comment\n\nUSER_KEY=old\nCONTEXT_KEY=c\nUSER_KEY=dup\nlast");
#if !defined(_WIN32)
    // Group read sets this mode apart from the owner-only mode of a new file, so a rewrite that
    // lost the old mode would show.
    constexpr auto permissions =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read;
    std::filesystem::permissions(path, permissions);
#endif
    ConfigFile config(folder.Wide("a.ini"));
    EXPECT_TRUE(config.SetValue("USER_KEY", "new"));
    EXPECT_EQ(ReadBytes(path), Lines({"; comment", "", "USER_KEY=new", "CONTEXT_KEY=c", "USER_KEY=dup", "last"}));
    EXPECT_TRUE(config.SetValue("ADDED", "1"));
    EXPECT_EQ(ReadBytes(path),
              Lines({"; comment", "", "USER_KEY=new", "CONTEXT_KEY=c", "USER_KEY=dup", "last", "ADDED=1"}));
    // The file keeps its permissions (POSIX modes; Windows keeps the file's access list with the file), and
    // nothing but the lock file is left beside it.
#if !defined(_WIN32)
    EXPECT_EQ(std::filesystem::status(path).permissions(), permissions);
#endif
    EXPECT_EQ(EntryNames(folder.Path()), (std::vector<std::string>{"a.ini", "a.ini.lock"}));

    EXPECT_TRUE(config.RemoveValue("USER_KEY"));
    EXPECT_EQ(ReadBytes(path), Lines({"; comment", "", "CONTEXT_KEY=c", "last", "ADDED=1"}));
    std::string value;
    EXPECT_FALSE(config.GetValue("USER_KEY", value));
}

// A line ends at \n, with one \r before it if there is one. So foreign\r\r\n keeps one of its two
// \r, and last\r\r, which has no \n, keeps both.
TEST(ConfigFileTest, ARewriteTakesOnlyTheLineEndFromForeignLines)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("a.ini", "A=1\r\nforeign\r\r\nlast\r\r");
    ConfigFile config(folder.Wide("a.ini"));
    EXPECT_TRUE(config.SetValue("A", "2"));
    EXPECT_EQ(ReadBytes(path), Lines({"A=2", "foreign\r", "last\r\r"}));
}

// The object answers KEY from memory even after the file has changed. Its SetValue, however,
// builds on the file's present lines: the new object finds KEY=changed, not the remembered text. A
// value set with blanks around it comes back unchanged from memory, but trimmed once it is read
// from the file.
TEST(ConfigFileTest, CacheKeepsWhatThisObjectReadOrWrote)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("c.ini", "KEY=from file\n");
    ConfigFile config(folder.Wide("c.ini"));
    std::string value;
    ASSERT_TRUE(config.GetValue("KEY", value));
    folder.WriteFile("c.ini", "KEY=changed\n");
    ASSERT_TRUE(config.GetValue("KEY", value));
    EXPECT_EQ(value, "from file");

    EXPECT_TRUE(config.SetValue("BLANKS", "  padded  "));
    ASSERT_TRUE(config.GetValue("BLANKS", value));
    EXPECT_EQ(value, "  padded  ");
    ConfigFile fresh(folder.Wide("c.ini"));
    ASSERT_TRUE(fresh.GetValue("BLANKS", value));
    EXPECT_EQ(value, "padded");
    ASSERT_TRUE(fresh.GetValue("KEY", value));
    EXPECT_EQ(value, "changed");
}

// Unlike GetValue, ReadAll trims whole lines first and lets the last of several equal keys win;
// empty lines and those starting with ; are skipped. Blanks around the equals sign stay: a = b
// gives key "a " with value " b". Results are added to the caller's map. A line without an equals
// sign ends the call with false; what came before stays in the map, and d=e is not reached.
TEST(ConfigFileTest, ReadAllStopsAtALineWithoutEquals)
{
    ScratchFolder folder;
    folder.WriteFile("r.ini", "; comment\n\na = b\nc\nd=e\n");
    std::map<std::string, std::string> values{{"a ", "old"}, {"kept", "1"}};
    EXPECT_FALSE(ConfigFile(folder.Wide("r.ini")).ReadAll(values));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"a ", " b"}, {"kept", "1"}}));

    folder.WriteFile("ok.ini", "x=1\r\n  y=2  \nx=3\n;z=4\n");
    values.clear();
    EXPECT_TRUE(ConfigFile(folder.Wide("ok.ini")).ReadAll(values));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"x", "3"}, {"y", "2"}}));

    // An empty file is a valid one without settings; a missing file is a failure.
    folder.WriteFile("empty.ini", "");
    values.clear();
    EXPECT_TRUE(ConfigFile(folder.Wide("empty.ini")).ReadAll(values));
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(ConfigFile(folder.Wide("missing.ini")).ReadAll(values));
}

TEST(ConfigFileTest, WideValuesTravelAsUtf8AndNumbersParse)
{
    ScratchFolder folder;
    ConfigFile config(folder.Wide("w.ini"));
    EXPECT_TRUE(config.SetValue("NAME", std::wstring_view(L"caf\u00e9 \u4e2d")));
    EXPECT_EQ(ReadBytes(folder.Path() / "w.ini"), Lines({"NAME=caf\xC3\xA9 \xE4\xB8\xAD"}));
    std::wstring wide;
    ASSERT_TRUE(ConfigFile(folder.Wide("w.ini")).GetValueWide("NAME", wide));
    EXPECT_EQ(wide, L"caf\u00e9 \u4e2d");

    folder.WriteFile("n.ini", "SCALE= 2.5\nBAD=abc\n");
    ConfigFile numbers(folder.Wide("n.ini"));
    EXPECT_FLOAT_EQ(numbers.GetFloat("SCALE", 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(numbers.GetFloat("MISSING", 7.0f), 7.0f);
    // The default is for a missing key only; text that is no number throws.
    EXPECT_THROW(numbers.GetFloat("BAD", 1.0f), std::exception);
}

TEST(ConfigFileTest, PathsOutsideTheAnsiCodePageWork)
{
    // Cyrillic and CJK, which code page 1252 lacks: the file is reached through its wide path everywhere.
    ScratchFolder folder;
    const std::string name = "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0 \xE8\xA8\xAD\xE5\xAE\x9A";
    std::filesystem::create_directory(folder.PathOf(name));
    const std::wstring path = folder.Wide(name) + L"/Wrenlo.ini";
    // Checks the folder helper first: if it lost characters, the calls below would run on another
    // path than intended.
    ASSERT_EQ(folder.Wide(name).substr(folder.Wide().size()),
              std::wstring(1, Platform::PreferredPathSeparator) + L"\u041f\u0430\u043f\u043a\u0430 \u8a2d\u5b9a");
    ConfigFile config(path);
    EXPECT_TRUE(config.SetValue("USER_KEY", "abc"));
    EXPECT_TRUE(config.Exists());
    EXPECT_EQ(ReadBytes(folder.PathOf(name) / "Wrenlo.ini"), Lines({"USER_KEY=abc"}));
    std::string value;
    EXPECT_TRUE(ConfigFile(path).GetValue("USER_KEY", value));
    EXPECT_EQ(value, "abc");
    EXPECT_TRUE(ConfigFile(path).RemoveValue("USER_KEY"));
}

// A rewrite that renamed a new file onto the link's path would replace the link by a plain file;
// here the target gets the new bytes and the link stays.
TEST(ConfigFileTest, WritesThroughASymbolicLinkKeepTheLink)
{
    TALVOR_SKIP_ON_WINDOWS("symbolic links, which MinGW's standard library cannot make");
    ScratchFolder folder;
    const std::string target = folder.WriteFile("real.ini", "A=1\n");
    std::filesystem::create_symlink(target, folder.Path() / "link.ini");
    EXPECT_TRUE(ConfigFile(folder.Wide("link.ini")).SetValue("B", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "link.ini"));
    EXPECT_EQ(ReadBytes(target), "A=1\nB=2\n");
}

TEST(ConfigFileTest, SomethingOtherThanAFileIsLeftAloneAndTheCallFails)
{
    ScratchFolder folder;
    // A directory in place of the file is never readable.
    std::filesystem::create_directory(folder.Path() / "dir.ini");
    ConfigFile directory(folder.Wide("dir.ini"));
    EXPECT_FALSE(directory.SetValue("KEY", "v"));
    EXPECT_FALSE(directory.RemoveValue("KEY"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "dir.ini"));
    // Still one entry: the failed calls left no lock or temporary file beside the directory.
    EXPECT_EQ(CountEntries(folder.Path()), 1u);

    // Removing from a file that does not exist has nothing to do.
    EXPECT_TRUE(ConfigFile(folder.Wide("missing.ini")).RemoveValue("KEY"));
}

// The second mode forbids writing to the file only, not to its folder, so replacing the file by a
// rename would still be possible; SetValue has to refuse nevertheless.
TEST(ConfigFileTest, AFileWithoutPermissionIsLeftAloneAndTheCallFails)
{
    ScratchFolder folder;
    if (PermissionsAreIgnored(folder))
        GTEST_SKIP() << "file permissions do not apply to this user";
    const std::string locked = folder.WriteFile("locked.ini", "KEEP=1\nKEY=old\n");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write);
    EXPECT_FALSE(ConfigFile(folder.Wide("locked.ini")).SetValue("KEY", "new"));
    EXPECT_FALSE(ConfigFile(folder.Wide("locked.ini")).RemoveValue("KEY"));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    EXPECT_FALSE(ConfigFile(folder.Wide("locked.ini")).SetValue("KEY", "new"));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadBytes(locked), "KEEP=1\nKEY=old\n");
}

// Makes ConfigFile's opens fail as the system's would, for the length of a scope.
class ScopedOpenFilter
{
public:
    explicit ScopedOpenFilter(ConfigFileOpenFilter filter) { SetConfigFileOpenFilterForTesting(filter); }
    ~ScopedOpenFilter() { SetConfigFileOpenFilterForTesting(nullptr); }
    // Copies are ruled out because the first destructor to run would remove the filter for all.
    ScopedOpenFilter(const ScopedOpenFilter&) = delete;
    ScopedOpenFilter& operator=(const ScopedOpenFilter&) = delete;
};

// The separator in front makes the whole file name count, and the match at the end leaves out the
// lock file, locked.ini.lock, and temporary files.
bool IsLockedFile(std::wstring_view path)
{
    return path.ends_with(std::wstring(1, Platform::PreferredPathSeparator) + L"locked.ini");
}

// The same rules as the permission test above, for any user, root included.
TEST(ConfigFileTest, AFileThatCannotBeOpenedIsLeftAloneAndTheCallFails)
{
    struct Case
    {
        const char* name;
        ConfigFileOpenFilter filter;
        bool readable;
    };
    // A filter returns true to let an open through. The first case refuses reading locked.ini, the
    // second refuses writing it, and the third refuses writing anything but locked.ini, so neither
    // a lock file nor a temporary file can be made. Reading still works in the last two.
    const Case cases[] = {
        {"not readable", [](std::wstring_view path, bool forWriting) { return forWriting || !IsLockedFile(path); },
         false},
        {"not writable", [](std::wstring_view path, bool forWriting) { return !forWriting || !IsLockedFile(path); },
         true},
        {"no file can be made beside it",
         [](std::wstring_view path, bool forWriting) { return !forWriting || IsLockedFile(path); }, true},
    };
    for (const Case& c : cases)
    {
        ScratchFolder folder;
        const std::string locked = folder.WriteFile("locked.ini", "KEEP=1\nKEY=old\n");
        // Set after the file is written, and removed before the folder is, as objects are
        // destroyed in reverse order.
        const ScopedOpenFilter filter(c.filter);
        EXPECT_FALSE(ConfigFile(folder.Wide("locked.ini")).SetValue("KEY", "new")) << c.name;
        EXPECT_FALSE(ConfigFile(folder.Wide("locked.ini")).RemoveValue("KEY")) << c.name;
        std::string value;
        EXPECT_EQ(ConfigFile(folder.Wide("locked.ini")).GetValue("KEY", value), c.readable) << c.name;
        std::map<std::string, std::string> values;
        EXPECT_EQ(ConfigFile(folder.Wide("locked.ini")).ReadAll(values), c.readable) << c.name;
        EXPECT_EQ(ReadBytes(locked), "KEEP=1\nKEY=old\n") << c.name;
        EXPECT_EQ(CountEntries(folder.Path()), 1u) << c.name;
    }
}

// Whatever another process left at the path is neither waited on (a FIFO without a writer would block the
// host's start), nor read without end (a device), nor taken for the user's settings (another user's file).
TEST(ConfigFileTest, OnlyARegularFileOfThisUserIsReadOrReplaced)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX links, file modes and FIFOs");
    struct Case
    {
        const char* name;
        // Puts the thing at the path; false when this system cannot make it.
        bool (*plant)(const ScratchFolder& folder, const std::filesystem::path& path);
    };
    const Case cases[] = {
        {"FIFO", [](const ScratchFolder&, const std::filesystem::path& path) { return Testing::MakeFifo(path); }},
        {"link to a device",
         [](const ScratchFolder&, const std::filesystem::path& path)
         {
             std::filesystem::create_symlink("/dev/zero", path);
             return true;
         }},
        {"another user's file",
         [](const ScratchFolder& folder, const std::filesystem::path& path)
         {
             folder.WriteFile(path.filename().string(), "USER_KEY=planted\n");
             return Testing::GiveToAnotherUser(path);
         }},
        {"link to another user's file",
         [](const ScratchFolder& folder, const std::filesystem::path& path)
         {
             const std::string other = folder.WriteFile("other.ini", "USER_KEY=planted\n");
             std::filesystem::create_symlink(other, path);
             return Testing::GiveToAnotherUser(other);
         }},
    };
    for (const Case& c : cases)
    {
        ScratchFolder folder;
        const std::filesystem::path path = folder.Path() / "Wrenlo.ini";
        if (!c.plant(folder, path))
        {
            // Printed instead of using GTEST_SKIP, which would leave the test and drop the
            // remaining cases.
            std::cout << "[   SKIP   ] " << c.name << ": cannot be made here\n";
            continue;
        }
        // symlink_status looks at the link itself, so a link replaced by a plain file would be
        // noticed.
        const auto before = std::filesystem::symlink_status(path).type();
        const Testing::LogCapture log;
        std::string value = "untouched";
        EXPECT_FALSE(ConfigFile(path.wstring()).GetValue("USER_KEY", value)) << c.name;
        EXPECT_EQ(value, "untouched") << c.name;
        std::map<std::string, std::string> values;
        EXPECT_FALSE(ConfigFile(path.wstring()).ReadAll(values)) << c.name;
        EXPECT_FALSE(ConfigFile(path.wstring()).SetValue("USER_KEY", "abc")) << c.name;
        EXPECT_FALSE(ConfigFile(path.wstring()).RemoveValue("USER_KEY")) << c.name;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before) << c.name;
        const auto lines = log.Lines();
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines.front().level, Log::LogLevels::Error) << c.name;
        EXPECT_THAT(lines.front().message, ::testing::HasSubstr("not a regular file of this user")) << c.name;
    }
}

// The limit is 1 << 20 = 1048576 bytes and is itself allowed. The head takes 13 bytes and one long
// comment line of 1048563 semicolons fills the rest; one more makes the file too large. Writing is
// refused as well as reading, and each refused call logs one line, which gives the two lines at
// the end.
TEST(ConfigFileTest, AFileLargerThanOneMebibyteIsRefusedWithALoggedError)
{
    ScratchFolder folder;
    const std::string head = "USER_KEY=abc\n";
    const std::size_t limit = std::size_t{1} << 20;
    const std::string atLimit = folder.WriteFile("limit.ini", head + std::string(limit - head.size(), ';'));
    const std::string tooLarge = folder.WriteFile("large.ini", head + std::string(limit - head.size() + 1, ';'));

    const Testing::LogCapture log;
    std::string value;
    EXPECT_TRUE(ConfigFile(folder.Wide("limit.ini")).GetValue("USER_KEY", value));
    EXPECT_EQ(value, "abc");
    EXPECT_TRUE(log.Lines().empty());

    EXPECT_FALSE(ConfigFile(folder.Wide("large.ini")).GetValue("USER_KEY", value));
    EXPECT_FALSE(ConfigFile(folder.Wide("large.ini")).SetValue("CONTEXT_KEY", "c"));
    EXPECT_EQ(std::filesystem::file_size(tooLarge), limit + 1);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, Log::LogLevels::Error);
    EXPECT_THAT(lines[0].message, ::testing::HasSubstr("large.ini is larger than 1048576 bytes"));
}

// Each writer stores keys of its own, every one through a new object as the assistant does, while the others
// write too: a writer that read the file before another's rename and wrote after it would drop that key.
void WriteKeysOfOwn(const std::wstring& path, const std::string& prefix, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(ConfigFile(path).SetValue(prefix + std::to_string(i), std::string_view("v")));
}

// Counts instead of stopping at the first gap, so a failure tells how many keys were lost.
void ExpectKeysOf(const std::wstring& path, const std::string& prefix, int count)
{
    std::map<std::string, std::string> values;
    ASSERT_TRUE(ConfigFile(path).ReadAll(values));
    int found = 0;
    for (int i = 0; i < count; ++i)
        found += values.count(prefix + std::to_string(i)) == 1 ? 1 : 0;
    EXPECT_EQ(found, count) << prefix;
}

// Eight threads store 25 keys each, so the file must end up with 200. The latch holds all of them
// until the last has started, which makes overlapping writes likely.
TEST(ConfigFileConcurrencyTest, WritersOnSeveralThreadsLoseNoUpdate)
{
    ScratchFolder folder;
    const std::wstring path = folder.Wide("Wrenlo.ini");
    constexpr int Writers = 8;
    constexpr int KeysEach = 25;
    std::latch start(Writers);
    std::vector<std::thread> writers;
    for (int writer = 0; writer < Writers; ++writer)
        writers.emplace_back(
            [&, writer]
            {
                start.arrive_and_wait();
                WriteKeysOfOwn(path, "T" + std::to_string(writer) + "_", KeysEach);
            });
    for (std::thread& writer : writers)
        writer.join();
    for (int writer = 0; writer < Writers; ++writer)
        ExpectKeysOf(path, "T" + std::to_string(writer) + "_", KeysEach);
}

constexpr char WriterFileVariable[] = "TALVOR_CONFIG_WRITER_FILE";
constexpr int KeysPerProcess = 100;

// Run only as the child of the test below, which names the file; the keys carry the child's process id.
TEST(ConfigFileConcurrencyTest, DISABLED_WriterProcess)
{
    const auto path = Platform::ReadEnvironmentVariable(WriterFileVariable);
    ASSERT_TRUE(path);
    WriteKeysOfOwn(AnsiToWide(*path), "P" + std::to_string(GetCallingProcessId()) + "_", KeysPerProcess);
}

// RunProcess delivers an exit code and so waits for its child; a thread for each one lets the
// three run side by side. The children share no memory, so this covers the locking between
// processes that the thread test cannot show.
TEST(ConfigFileConcurrencyTest, WritersInSeveralProcessesLoseNoUpdate)
{
    ScratchFolder folder;
    const std::string program = Platform::GetLibraryFilePath(nullptr);
    ASSERT_FALSE(program.empty());
    const ScopedEnvironmentVariable file(WriterFileVariable, folder.Narrow("Wrenlo.ini"));
    constexpr std::size_t Processes = 3;
    // Each thread writes its own element of a vector that no longer grows, so no lock is needed.
    // The initial -1 differs from the 0 expected below, so an element left unset fails the test.
    std::vector<int> exitCodes(Processes, -1);
    std::vector<std::thread> runners;
    for (std::size_t child = 0; child < Processes; ++child)
        runners.emplace_back(
            [&, child]
            {
                Platform::RunProcess({program, "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=ConfigFileConcurrencyTest.DISABLED_WriterProcess"},
                                     nullptr, nullptr, exitCodes[child]);
            });
    for (std::thread& runner : runners)
        runner.join();
    EXPECT_EQ(exitCodes, std::vector<int>(Processes, 0));

    std::map<std::string, std::string> values;
    ASSERT_TRUE(ConfigFile(folder.Wide("Wrenlo.ini")).ReadAll(values));
    std::map<std::string, int> keysPerWriter;
    // P123_7 is counted under P123, so each child has its own total; a lost update would bring one
    // of them below 100.
    for (const auto& [key, value] : values)
        ++keysPerWriter[key.substr(0, key.find('_'))];
    EXPECT_EQ(keysPerWriter.size(), Processes);
    for (const auto& [writer, keys] : keysPerWriter)
        EXPECT_EQ(keys, KeysPerProcess) << writer;
}

// KEYS=x must not match KEY, and the second KEY line stays as it is. An absent key is appended,
// and an empty value leaves the bare B=.
TEST(SetKeyValueLineTest, ReplacesTheFirstSettingOrAppends)
{
    std::vector<std::string> lines = {"A=1", "KEY=old", "KEY=dup", "KEYS=x"};
    SetKeyValueLine(lines, "KEY", "new");
    EXPECT_EQ(lines, (std::vector<std::string>{"A=1", "KEY=new", "KEY=dup", "KEYS=x"}));
    SetKeyValueLine(lines, "B", "");
    EXPECT_EQ(lines.back(), "B=");
}

} // namespace
