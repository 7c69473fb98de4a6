/*
 * Runs the path helpers through tables of cases written once for all platforms. P turns the
 * backslashes of a case into the platform's separator and W widens the result, so that most tables
 * check the narrow and the wide function of a helper against the same expectation. PathCase adds a
 * second expected value where a platform without drive prefixes differs. The cases are plain text,
 * and the tests create no files.
 */
#include "NativeTools/Directories.h"
#include "NativeTools/PathUtilities.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/TextConversions.h"

#include <gtest/gtest.h>

#include <string>

namespace Talvor
{
namespace
{

// The cases are written with '\' for the preferred separator and get the platform's own here.
std::string P(std::string text)
{
    // Where '/' is preferred, "C:\a\b.txt" becomes "C:/a/b.txt". A '/' in a case is left alone, so
    // on Windows the tables also cover mixed separators.
    for (char& c : text)
        if (c == '\\')
            c = static_cast<char>(GetPathSeparator());
    return text;
}

std::wstring W(const std::string& text)
{
    return AnsiToWide(text);
}

struct PathCase
{
    const char* path;
    const char* expected;
    // What a platform without drive prefixes gives, where that differs.
    const char* expectedWithoutDrives = nullptr;

    std::string Expected() const
    {
        // Null means "the same everywhere", while an empty string is a real expectation: "C:b.txt"
        // has the directory "C:" with drives and "" without them.
        return P(Platform::HasDrivePrefixes || expectedWithoutDrives == nullptr ? expected : expectedWithoutDrives);
    }
};

TEST(PathUtilities, SeparatorSetHoldsThePreferredSeparatorAndSlash)
{
    // The braces build a string of two characters, the preferred separator first. Where that is
    // '/' already, the set holds it once.
    const std::wstring expected =
        GetPathSeparator() == L'/' ? std::wstring(L"/") : std::wstring{GetPathSeparator(), L'/'};
    EXPECT_EQ(GetPathSeparatorsWide(), expected);
    EXPECT_EQ(W(GetPathSeparators()), expected);
    EXPECT_STREQ(GetWhitespaceCharacters(), " \t\r\n");
}

TEST(PathUtilities, GetDirectoryKeepsDrivesAndRootsAndAgreesInBothForms)
{
    // A root keeps its separator, since "C:" and "C:\" are different places. "/b.txt" gives the
    // root with the preferred separator, not the one it was written with. Of a doubled separator
    // just the last is cut, so "a\\b.txt" leaves "a\". A colon counts as a drive only at the
    // start, not in "dir\a:b.txt".
    const PathCase cases[] = {
        {"C:\\a\\b.txt", "C:\\a"},
        {"C:\\b.txt", "C:\\", "C:"},
        {"C:b.txt", "C:", ""},
        {"\\b.txt", "\\"},
        {"/b.txt", "\\"},
        {"b.txt", ""},
        {"C:", "C:", ""},
        {"dir\\a:b.txt", "dir"},
        {"", ""},
        {"a\\\\b.txt", "a\\"},
        {"\\\\share\\x", "\\\\share"},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDirectory(P(c.path)), c.Expected());
        EXPECT_EQ(GetDirectoryWide(W(P(c.path))), W(c.Expected()));
    }
}

TEST(PathUtilities, GetFileNameTakesTheTextAfterTheLastSeparator)
{
    // A path that ends in a separator has an empty name. "C:b.txt" is split after the drive;
    // without drives the colon is part of the name.
    const PathCase cases[] = {
        {"C:\\a\\b.txt", "b.txt"},
        {"C:b.txt", "b.txt", "C:b.txt"},
        {"C:\\a\\", ""},
        {"a/b\\c", "c"},
        {"", ""},
        {"x", "x"},
        {"dir\\a:b.txt", "a:b.txt"},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileName(P(c.path)), c.Expected());
        EXPECT_EQ(GetFileNameWide(W(P(c.path))), W(c.Expected()));
    }
}

TEST(PathUtilities, BackslashIsAnOrdinaryCharacterWhereSlashIsPreferred)
{
    // The calls below pass their backslashes without P, so they hold only where the backslash does
    // not separate.
    if (GetPathSeparator() != L'/')
        GTEST_SKIP() << "only where '/' is the preferred separator";
    EXPECT_EQ(GetFileName("a/b\\c"), "b\\c");
    EXPECT_EQ(GetDirectory("dir\\file"), "");
    // The trailing backslash is neither trimmed nor taken for a separator, so a '/' is added after
    // it.
    EXPECT_EQ(JoinPath("dir\\", "file"), "dir\\/file");
    EXPECT_FALSE(IsAbsolutePath(L"\\x"));
}

TEST(PathUtilities, ExtensionsFromTheFirstOrTheLastDot)
{
    struct ExtensionCase
    {
        const char* path;
        bool fromFirstDot;
        const char* extension;
        const char* nameWithoutExtension;
    };
    // Even the first dot is looked for in the file name alone: the one in "dir.x" is ignored, and
    // "a.tar.gz" splits into "a" and ".tar.gz". A name that starts with its single dot is all
    // extension, which leaves an empty name.
    const ExtensionCase cases[] = {
        {"dir.x\\a.tar.gz", false, ".gz", "a.tar"},
        {"dir.x\\a.tar.gz", true, ".tar.gz", "a"},
        {"C:\\a.b\\file", false, "", "file"},
        {".hidden", false, ".hidden", ""},
        {"C:\\a\\", true, "", ""},
    };
    for (const ExtensionCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetExtension(P(c.path), c.fromFirstDot), c.extension);
        EXPECT_EQ(GetFileNameWithoutExtension(P(c.path), c.fromFirstDot), c.nameWithoutExtension);
        EXPECT_EQ(GetExtensionWide(W(P(c.path)), c.fromFirstDot), W(c.extension));
        EXPECT_EQ(GetFileNameWithoutExtensionWide(W(P(c.path)), c.fromFirstDot), W(c.nameWithoutExtension));
    }
}

TEST(PathUtilities, RemoveExtensionLeavesDirectoriesAlone)
{
    // The path is put together again from directory and name. That is why "/b.txt" comes back with
    // the preferred separator, and "C:b.txt" must not gain one after the drive.
    const PathCase cases[] = {
        {"C:\\a\\b.txt", "C:\\a\\b"},
        {"b.txt", "b"},
        {"/b.txt", "\\b"},
        {"C:\\a\\", "C:\\a\\"},
        {"C:\\b.txt", "C:\\b"},
        {"C:b.txt", "C:b"},
        {"", ""},
        {"a.d\\b", "a.d\\b"},
        // A ':' past the start of the path belongs to the name.
        {"dir\\a:b.txt", "dir\\a:b"},
        {"C:\\x:y.z", "C:\\x:y"},
        {"C:a:b.txt", "C:a:b"},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RemoveExtension(P(c.path), false), c.Expected());
        EXPECT_EQ(RemoveExtensionWide(W(P(c.path)), false), W(c.Expected()));
    }
    EXPECT_EQ(RemoveExtension(P("d.x\\a.tar.gz"), true), P("d.x\\a"));
}

TEST(PathUtilities, ChangeExtensionAddsTheDotOnlyWhenMissing)
{
    EXPECT_EQ(ChangeExtension(P("C:\\a\\b.txt"), "txt", false), P("C:\\a\\b.txt"));
    EXPECT_EQ(ChangeExtension(P("C:\\a\\b.txt"), ".txt", false), P("C:\\a\\b.txt"));
    // An empty extension removes the old one together with its dot.
    EXPECT_EQ(ChangeExtension(P("C:\\a\\b.txt"), "", false), P("C:\\a\\b"));
    // Counting from the first dot replaces ".tar.gz" as a whole; from the last dot the result
    // would be "a.tar.zip".
    EXPECT_EQ(ChangeExtension(P("a.tar.gz"), "zip", true), "a.zip");
    // An empty path stays empty and does not turn into a file called ".txt".
    EXPECT_EQ(ChangeExtension("", "txt", false), "");
    EXPECT_EQ(ChangeExtensionWide(W(P("C:\\a\\b.old")), L"new", false), W(P("C:\\a\\b.new")));
    EXPECT_EQ(ChangeExtensionWide(L"", L".txt", false), L"");
    EXPECT_EQ(ChangeExtension(P("dir\\a:b.txt"), "md", false), P("dir\\a:b.md"));
    EXPECT_EQ(ChangeExtensionWide(W(P("dir\\a:b.txt")), L"md", true), W(P("dir\\a:b.md")));
}

TEST(PathUtilities, JoinPathTrimsBothPartsAndAddsOneSeparator)
{
    struct JoinCase
    {
        const char* first;
        const char* second;
        const char* expected;
    };
    // Whitespace is trimmed at the ends of both parts before the separator is considered, so
    // "C:\dir \n" joins like "C:\dir". If one part is blank, the other comes back without a
    // separator. A separator that begins the second part is kept, which gives "a\\abs" with two of
    // them.
    const JoinCase cases[] = {
        {"C:\\dir", "file.txt", "C:\\dir\\file.txt"},
        {"C:\\dir\\", "file.txt", "C:\\dir\\file.txt"},
        {"C:/dir/", "file.txt", "C:/dir/file.txt"},
        {"C:\\dir \n", "file.txt", "C:\\dir\\file.txt"},
        {"", "file.txt", "file.txt"},
        {"C:\\dir", "   ", "C:\\dir"},
        {"\t a \r", " b ", "a\\b"},
        {"a", "\\abs", "a\\\\abs"},
        {"", "", ""},
    };
    for (const JoinCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        EXPECT_EQ(JoinPath(P(c.first), P(c.second)), P(c.expected));
        EXPECT_EQ(JoinPathWide(W(P(c.first)), W(P(c.second))), W(P(c.expected)));
    }
}

TEST(PathUtilities, IsAbsolutePathNeedsALeadingSeparatorOrADriveAndSeparator)
{
    // There is no second expectation for platforms without drives: "C:/x" counts as absolute there
    // too. A drive alone is not enough, as "C:x" depends on the current directory of that drive.
    const std::pair<const char*, bool> cases[] = {
        {"\\\\server\\share", true},
        {"/x", true},
        {"C:\\x", true},
        {"C:/x", true},
        {"C:x", false},
        {"C:", false},
        {"x\\y", false},
        {"", false},
    };
    for (const auto& [path, absolute] : cases)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(IsAbsolutePath(W(P(path))), absolute);
    }
}

} // namespace
} // namespace Talvor
