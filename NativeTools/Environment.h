// The process around the library: the main thread, environment variables, the feature switch variable
// "TALVOR_ENABLED_FEATURES", the temporary folder, the current directory and the common application-data
// folder. Nothing here throws for a missing variable or folder: failures show in the result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Talvor
{

// Stores the main thread id; 0 stores the calling thread's id. The library sets it at load to the loading thread.
void SetMainThreadId(std::uint32_t id);
// The stored main thread id.
std::uint32_t GetMainThreadId();

// The variable's value in the ANSI code page; the empty text when the name is empty or the variable is unset.
std::string GetEnvironmentString(std::string_view name);
// The value read as a base-10 signed 32-bit integer the way strtol reads it (leading blanks and a sign
// allowed, reading stops at the first non-digit); defaultValue when unset, without digits or out of range.
int GetEnvironmentInt(std::string_view name, int defaultValue);

// The folder named by "TEMP", without a closing separator added; when "TEMP" is unset or empty, the
// platform's temporary folder.
std::wstring GetTempDirectory();

// True when name occurs in "TALVOR_ENABLED_FEATURES" as a case-sensitive substring; the empty name is
// always enabled, and an unset variable enables nothing else. name must be zero-terminated (null counts as empty).
bool IsFeatureEnabled(const char* name);

// The empty path gives the current directory; a path that starts with a separator or has ':' as its second
// character is returned unchanged; any other path, less a leading "." and separator, is joined to the current
// directory. Nothing else is normalised.
std::wstring GetAbsolutePath(std::wstring_view path);

// The current directory; empty when the system cannot tell it.
std::wstring GetCurrentDirectoryWide();
// Makes path the current directory (process-wide); true on success.
bool SetCurrentDirectoryWide(std::wstring_view path);

// Changes the current directory for the life of the object: records the current directory, makes path current
// when it is not empty, and on destruction makes the recorded directory current again when the change
// succeeded. The current directory is process-wide, so a change affects every thread.
struct CurrentDirectoryChange
{
    explicit CurrentDirectoryChange(std::wstring_view path);
    ~CurrentDirectoryChange();
    CurrentDirectoryChange(const CurrentDirectoryChange&) = delete;
    CurrentDirectoryChange& operator=(const CurrentDirectoryChange&) = delete;

    std::wstring previousDirectory; // the current directory before the change
    bool changed = false;           // whether the change succeeded
};

// The machine's common application-data folder (created when missing), joined with first and then second
// where they are not empty; empty when the folder cannot be found or made.
std::wstring GetCommonAppDataPath(std::wstring_view first, std::wstring_view second);

} // namespace Talvor
