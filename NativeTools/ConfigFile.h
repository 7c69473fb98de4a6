#pragma once
// A small text file of key=value lines with a per-object cache. A setting is a line that begins, at
// its first character, with the key followed by "="; the key compares exactly. A write rewrites the
// whole file through a file beside it that is then renamed over it, so other lines (comments
// included) keep their order and a failed write leaves the old file whole. Each write reads the file
// again under an advisory lock on "<file>.lock", so writers in other objects, threads or processes
// lose no update. Only a regular file of this user (a link to one included) of at most 1 MiB is read
// or replaced; anything else at the path is refused with a logged error. The cache is never
// refreshed from the file. One object is used by one thread at a time.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor
{

class ConfigFile
{
public:
    using ValueMap = std::map<std::string, std::string, std::less<>>;

    // Does not touch the file.
    explicit ConfigFile(std::wstring_view path);

    // True when the path names an existing file that is not a directory.
    bool Exists() const;

    // The trimmed value of the first line of the key (cached); false when absent or unreadable, the
    // value then untouched.
    bool GetValue(std::string_view key, std::string& value);
    // GetValue decoded from UTF-8.
    bool GetValueWide(std::string_view key, std::wstring& value);
    // The value parsed as a number, or the default when absent. Throws the parse errors of StringToDouble.
    float GetFloat(std::string_view key, float defaultValue);

    // Adds every pair of the file to values, skipping blank and ";" lines; false when the file cannot
    // be read or a line holds no "=" (the pairs before it are kept).
    bool ReadAll(std::map<std::string, std::string>& values) const;

    // Replaces the first line of the key, or appends one, and rewrites the file (created when
    // missing). False when an existing file cannot be read (it is left alone) or the write fails;
    // the cache keeps the value either way. A key or value holding a line break (or a key holding
    // "=") would write a setting of its own: it is refused, nothing is stored and the call fails.
    bool SetValue(std::string_view key, std::string_view value);
    // Stores the UTF-8 form of the value.
    bool SetValue(std::string_view key, std::wstring_view value);

    // Removes every line of the key. True when the file is missing or was rewritten; false when it
    // cannot be read or written.
    bool RemoveValue(std::string_view key);

private:
    std::wstring path_;
    ValueMap cache_;
};

// Replaces the first line that begins with key "=" by key "=" value, or appends such a line.
void SetKeyValueLine(std::vector<std::string>& lines, std::string_view key, std::string_view value);

// Test seam: while a filter is set, every file that ConfigFile opens (the settings file and the new
// file written beside it) is offered to it first, and an open it refuses fails as a denied access
// would, also for a user whom file permissions do not stop. Null removes the filter.
using ConfigFileOpenFilter = bool (*)(std::wstring_view path, bool forWriting);
void SetConfigFileOpenFilterForTesting(ConfigFileOpenFilter filter) noexcept;

} // namespace Talvor
