/*
 * Gives access to environment variables, the current directory, common folders and the id of the
 * main thread. The id is recorded while the program loads and can be replaced through
 * SetMainThreadId. Relative paths are resolved against the current directory, which the whole
 * process shares.
 */
#include "NativeTools/Environment.h"

#include "NativeTools/PathUtilities.h"
#include "NativeTools/Platform/Environment.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/SpecialFolders.h"
#include "NativeTools/StringTools.h"

#include <atomic>

namespace Talvor
{
namespace
{

// Written at load and by the plug-in entry before other threads run; atomic so that later reads are no race.
std::atomic<std::uint32_t> mainThreadId{0};

// Its constructor runs during static initialisation, so the loading thread counts as the main one
// until another id is set.
const struct MainThreadRecorder
{
    MainThreadRecorder() { SetMainThreadId(0); }
} mainThreadRecorder;

bool IsPathSeparator(wchar_t character)
{
    return std::wstring_view(GetPathSeparatorsWide()).find(character) != std::wstring_view::npos;
}

} // namespace

void SetMainThreadId(std::uint32_t id)
{
    // An id of 0 stands for the calling thread.
    mainThreadId.store(id != 0 ? id : GetCallingThreadId(), std::memory_order_relaxed);
}

std::uint32_t GetMainThreadId()
{
    return mainThreadId.load(std::memory_order_relaxed);
}

std::string GetEnvironmentString(std::string_view name)
{
    return Platform::ReadEnvironmentVariable(name).value_or(std::string());
}

int GetEnvironmentInt(std::string_view name, int defaultValue)
{
    int value = 0;
    // The default covers both an unset variable and text that StringToInt does not accept.
    return StringToInt(GetEnvironmentString(name), value) ? value : defaultValue;
}

std::wstring GetTempDirectory()
{
    // Read by the wide name so that a folder outside the ANSI code page survives.
    std::wstring folder = Platform::ReadEnvironmentVariableWide(L"TEMP").value_or(std::wstring());
    if (folder.empty())
        folder = Platform::GetSystemTempDirectory();
    return folder;
}

bool IsFeatureEnabled(const char* name)
{
    const std::string features = GetEnvironmentString("TALVOR_ENABLED_FEATURES");
    return features.find(name != nullptr ? std::string_view(name) : std::string_view()) != std::string::npos;
}

std::wstring GetAbsolutePath(std::wstring_view path)
{
    if (path.empty())
        return GetCurrentDirectoryWide();
    // A leading separator or a colon in second place counts as absolute, and the path is returned
    // unchanged.
    if (IsPathSeparator(path[0]) || (path.size() >= 2 && path[1] == L':'))
        return std::wstring(path);
    // Drops one leading "./", so "./a" in "/work" joins as "a"; a leading ".." is left in place.
    if (path.size() >= 2 && path[0] == L'.' && IsPathSeparator(path[1]))
        path.remove_prefix(2);
    return JoinPathWide(GetCurrentDirectoryWide(), path);
}

std::wstring GetCurrentDirectoryWide()
{
    return Platform::QueryCurrentDirectory();
}

bool SetCurrentDirectoryWide(std::wstring_view path)
{
    return Platform::ChangeCurrentDirectory(path);
}

// Remembers the old directory before changing it. An empty path changes nothing, and the
// destructor then has nothing to restore.
CurrentDirectoryChange::CurrentDirectoryChange(std::wstring_view path) : previousDirectory(GetCurrentDirectoryWide())
{
    if (!path.empty())
        changed = SetCurrentDirectoryWide(path);
}

CurrentDirectoryChange::~CurrentDirectoryChange()
{
    // Restores only after a successful change, and only if the old directory could be read.
    if (changed && !previousDirectory.empty())
        SetCurrentDirectoryWide(previousDirectory);
}

std::wstring GetCommonAppDataPath(std::wstring_view first, std::wstring_view second)
{
    std::wstring path = GetCommonAppDataDirectory();
    // Joined to nothing, the parts would name a relative path in whatever the current directory is.
    if (path.empty())
        return path;
    if (!first.empty())
        path = JoinPathWide(path, first);
    if (!second.empty())
        path = JoinPathWide(path, second);
    return path;
}

} // namespace Talvor
