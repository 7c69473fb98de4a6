/*
 * Splits, joins and rewrites paths purely as text, with one template per operation behind its
 * narrow and wide forms. Directory and file name both set a drive prefix aside first and then cut
 * at the last separator. Extensions are looked for in the file name alone, so a dot in a directory
 * name never counts. Inner helpers mostly pass views into the caller's text, and the exported
 * functions return strings of their own.
 */
#include "NativeTools/PathUtilities.h"

#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/StringToolsBase.h"

namespace Talvor
{
namespace
{

// Supplies what differs between narrow and wide text. The primary template stays undefined, so any
// other character type fails to compile.
template <typename Char>
struct PathText;

template <>
struct PathText<char>
{
    static const char* Separators() { return GetPathSeparators(); }
    static std::string_view Whitespace() { return " \t\r\n"; }
    static std::string_view Trim(std::string_view text) { return Talvor::Trim(text, Whitespace()); }
};

template <>
struct PathText<wchar_t>
{
    static const wchar_t* Separators() { return GetPathSeparatorsWide(); }
    static std::wstring_view Whitespace() { return L" \t\r\n"; }
    static std::wstring_view Trim(std::wstring_view text) { return TrimWide(text, Whitespace()); }
};

template <typename Char>
using View = std::basic_string_view<Char>;
template <typename Char>
using String = std::basic_string<Char>;

// The separator is a wide constant; both possible values are ASCII, so the cast to a narrow
// character loses nothing.
template <typename Char>
constexpr Char PreferredSeparator()
{
    return static_cast<Char>(Platform::PreferredPathSeparator);
}

template <typename Char>
bool IsSeparator(Char character)
{
    return character == static_cast<Char>('/') || character == PreferredSeparator<Char>();
}

// Only ever asked of the start of a whole path.
template <typename Char>
bool HasDrivePrefix(View<Char> path)
{
    return Platform::HasDrivePrefixes && path.size() >= 2 && path[1] == static_cast<Char>(':');
}

// Gives npos when the path has no separator, which callers test before they use the index.
template <typename Char>
std::size_t FindLastSeparator(View<Char> path)
{
    return path.find_last_of(PathText<Char>::Separators());
}

template <typename Char>
String<Char> DirectoryOf(View<Char> path)
{
    if (path.empty())
        return {};
    // The prefix is copied to the result and cut from the view, so the index found next counts
    // from after it: C:b.txt has no separator left and gives C:.
    const bool hasDrive = HasDrivePrefix(path);
    String<Char> result(hasDrive ? path.substr(0, 2) : View<Char>());
    if (hasDrive)
        path.remove_prefix(2);
    const std::size_t separator = FindLastSeparator(path);
    if (separator == View<Char>::npos)
        return result;
    // With the separator at index 0 the text before it is empty, and returning that would turn the
    // root into no directory at all. So /b.txt gives the preferred separator, while a/b.txt gives
    // a.
    if (separator == 0)
        result.push_back(PreferredSeparator<Char>());
    else
        result.append(path.substr(0, separator));
    return result;
}

template <typename Char>
View<Char> TextAfterLastSeparator(View<Char> path)
{
    const std::size_t separator = FindLastSeparator(path);
    return separator == View<Char>::npos ? path : path.substr(separator + 1);
}

template <typename Char>
View<Char> FileNameOf(View<Char> path)
{
    // Without this step C:b.txt, which has no separator, would come back whole instead of as
    // b.txt.
    if (HasDrivePrefix(path))
        path.remove_prefix(2);
    return TextAfterLastSeparator(path);
}

// For a.tar.gz the first dot gives .tar.gz as the extension and the last gives .gz. A leading dot
// counts too, so .profile is all extension and its name without extension is empty.
template <typename Char>
std::size_t FindExtensionDot(View<Char> name, bool fromFirstDot)
{
    return fromFirstDot ? name.find(static_cast<Char>('.')) : name.rfind(static_cast<Char>('.'));
}

template <typename Char>
View<Char> WithoutExtensionOfName(View<Char> name, bool fromFirstDot)
{
    const std::size_t dot = FindExtensionDot(name, fromFirstDot);
    return dot == View<Char>::npos ? name : name.substr(0, dot);
}

template <typename Char>
View<Char> FileNameWithoutExtensionOf(View<Char> path, bool fromFirstDot)
{
    return WithoutExtensionOfName(FileNameOf(path), fromFirstDot);
}

template <typename Char>
View<Char> ExtensionOf(View<Char> path, bool fromFirstDot)
{
    const View<Char> name = FileNameOf(path);
    const std::size_t dot = FindExtensionDot(name, fromFirstDot);
    return dot == View<Char>::npos ? View<Char>() : name.substr(dot);
}

template <typename Char>
String<Char> WithoutExtension(View<Char> path, bool fromFirstDot)
{
    if (path.empty())
        return {};
    // Rebuilds the path in three pieces: directory, separator, shortened name. For /a.b/c.txt the
    // directory is /a.b, the separator at index 4 is added back, and c.txt becomes c, giving
    // /a.b/c.
    String<Char> result = DirectoryOf(path);
    // The directory part may have rewritten a leading separator; the length is what was consumed.
    const std::size_t consumed = result.size();
    // Copies the separator as the caller wrote it. For /b.txt the directory already holds the root
    // separator and index 1 is b, so nothing is added twice.
    if (consumed < path.size() && IsSeparator(path[consumed]))
        result.push_back(path[consumed]);
    // The rest is no longer the start of the path, so a ':' in it belongs to the name.
    const View<Char> rest = path.substr(result.size());
    result.append(WithoutExtensionOfName(TextAfterLastSeparator(rest), fromFirstDot));
    return result;
}

template <typename Char>
String<Char> WithChangedExtension(View<Char> path, View<Char> extension, bool fromFirstDot)
{
    if (path.empty())
        return {};
    // A name without an extension simply gains one, and a path that ends with a separator gets a
    // bare one: a/ with md gives a/.md.
    String<Char> result = WithoutExtension(path, fromFirstDot);
    if (!extension.empty())
    {
        if (extension.front() != static_cast<Char>('.'))
            result.push_back(static_cast<Char>('.'));
        result.append(extension);
    }
    return result;
}

template <typename Char>
String<Char> Joined(View<Char> first, View<Char> second)
{
    first = PathText<Char>::Trim(first);
    second = PathText<Char>::Trim(second);
    // These checks follow the trimming, so a part of blanks counts as empty and no separator is
    // added for it. They also guarantee that first.back() below has a character to read.
    if (second.empty())
        return String<Char>(first);
    if (first.empty())
        return String<Char>(second);
    String<Char> result;
    result.reserve(first.size() + 1 + second.size());
    result.append(first);
    if (!IsSeparator(first.back()))
        result.push_back(PreferredSeparator<Char>());
    // A separator at the start of the second part is kept, so a and /b give a//b on a platform
    // that prefers '/'.
    result.append(second);
    return result;
}

} // namespace

// The set is built once, on the first call, and the returned pointer refers to that static string,
// so callers must not free it.
const char* GetPathSeparators()
{
    static const std::string separators = []
    {
        std::string set(1, static_cast<char>(Platform::PreferredPathSeparator));
        if (Platform::PreferredPathSeparator != L'/')
            set.push_back('/');
        return set;
    }();
    return separators.c_str();
}

const wchar_t* GetPathSeparatorsWide()
{
    static const std::wstring separators = []
    {
        std::wstring set(1, Platform::PreferredPathSeparator);
        if (Platform::PreferredPathSeparator != L'/')
            set.push_back(L'/');
        return set;
    }();
    return separators.c_str();
}

// The joins trim with the equal literals in PathText, not with this one; a change to the set has
// to be made in all three places.
const char* GetWhitespaceCharacters()
{
    return " \t\r\n";
}

std::string GetDirectory(std::string_view path)
{
    return DirectoryOf(path);
}

std::wstring GetDirectoryWide(std::wstring_view path)
{
    return DirectoryOf(path);
}

std::string GetFileName(std::string_view path)
{
    return std::string(FileNameOf(path));
}

std::wstring GetFileNameWide(std::wstring_view path)
{
    return std::wstring(FileNameOf(path));
}

std::string GetFileNameWithoutExtension(std::string_view path, bool fromFirstDot)
{
    return std::string(FileNameWithoutExtensionOf(path, fromFirstDot));
}

std::wstring GetFileNameWithoutExtensionWide(std::wstring_view path, bool fromFirstDot)
{
    return std::wstring(FileNameWithoutExtensionOf(path, fromFirstDot));
}

std::string RemoveExtension(std::string_view path, bool fromFirstDot)
{
    return WithoutExtension(path, fromFirstDot);
}

std::wstring RemoveExtensionWide(std::wstring_view path, bool fromFirstDot)
{
    return WithoutExtension(path, fromFirstDot);
}

std::string GetExtension(std::string_view path, bool fromFirstDot)
{
    return std::string(ExtensionOf(path, fromFirstDot));
}

std::wstring GetExtensionWide(std::wstring_view path, bool fromFirstDot)
{
    return std::wstring(ExtensionOf(path, fromFirstDot));
}

std::string ChangeExtension(std::string_view path, std::string_view extension, bool fromFirstDot)
{
    return WithChangedExtension(path, extension, fromFirstDot);
}

std::wstring ChangeExtensionWide(std::wstring_view path, std::wstring_view extension, bool fromFirstDot)
{
    return WithChangedExtension(path, extension, fromFirstDot);
}

std::string JoinPath(std::string_view first, std::string_view second)
{
    return Joined(first, second);
}

std::wstring JoinPathWide(std::wstring_view first, std::wstring_view second)
{
    return Joined(first, second);
}

bool IsAbsolutePath(std::wstring_view path)
{
    if (path.empty())
        return false;
    if (IsSeparator(path[0]))
        return true;
    // The length test comes first because index 2 is read: C: and C:b are not absolute, C:/b is.
    return path.size() > 2 && path[1] == L':' && IsSeparator(path[2]);
}

} // namespace Talvor
