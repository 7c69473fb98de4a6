#include "NativeTools/ConfigFile.h"

#include "NativeTools/FileTools.h"
#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/Platform/FileLock.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/Platform/OwnFiles.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StringTools.h"
#include "NativeTools/StringToolsBase.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

namespace Talvor
{

namespace
{
constexpr std::string_view Blanks = " \t\r\n";
// Settings are a few lines: a larger file is no settings file, and reading it could exhaust the memory.
constexpr std::size_t MaxFileBytes = 1u << 20;

std::atomic<ConfigFileOpenFilter> openFilter{nullptr};

bool FilterAllows(std::wstring_view path, bool forWriting)
{
    const ConfigFileOpenFilter filter = openFilter.load(std::memory_order_relaxed);
    return filter == nullptr || filter(path, forWriting);
}

bool IsSettingOf(std::string_view line, std::string_view key)
{
    return line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=';
}

enum class ReadResult
{
    Read,
    Missing,
    Unreadable,
};

// Reads the file only when it is a regular file of this user (a link to one included): whatever else stands
// at the path, a FIFO or a device among them, is never waited on nor read.
ReadResult ReadAllLines(const std::wstring& path, std::vector<std::string>& lines)
{
    std::string contents;
    Platform::OwnFileReadOptions options;
    options.followLinks = true;
    options.maxBytes = MaxFileBytes;
    switch (Platform::ReadOwnFile(path, options, contents))
    {
    case Platform::OwnFileStatus::Missing:
        return ReadResult::Missing;
    case Platform::OwnFileStatus::Refused:
        TALVOR_LOG_ERROR(L"The settings file {} is not a regular file of this user; it is not read", path);
        return ReadResult::Unreadable;
    case Platform::OwnFileStatus::TooLarge:
        TALVOR_LOG_ERROR(L"The settings file {} is larger than {} bytes; it is not read", path, MaxFileBytes);
        return ReadResult::Unreadable;
    case Platform::OwnFileStatus::Failed:
        return ReadResult::Unreadable;
    case Platform::OwnFileStatus::Done:
        break;
    }
    if (!FilterAllows(path, false))
        return ReadResult::Unreadable;
    std::istringstream stream(std::move(contents));
    ReadLines(stream, lines);
    return ReadResult::Read;
}

// The file that a write replaces: the target of a symbolic link rather than the link itself.
std::filesystem::path ResolveTarget(const std::filesystem::path& path)
{
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
    {
        const std::filesystem::path target = std::filesystem::canonical(path, error);
        if (!error)
            return target;
    }
    return path;
}

// Writes the lines to a new file beside the target and renames it over the target, so that a failed
// write never leaves a truncated file. A new file may be read by its owner only: it holds credentials.
bool ReplaceFileWithLines(const std::filesystem::path& target, const std::vector<std::string>& lines)
{
    static std::atomic<unsigned> writeCounter{0};
    std::filesystem::path temporary = target;
    temporary += fmt::format(".{}-{}.tmp", GetCallingProcessId(), ++writeCounter);
    const std::wstring temporaryWide = Platform::FromFileSystemPath(temporary);

    // A text file: every line ends with the platform's line end, as a text-mode write would give it.
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append(Platform::LineEnd);
    // The new content is never readable by others, not even before its permissions are settled.
    if (!FilterAllows(temporaryWide, true) || !Platform::WriteNewOwnerOnlyFile(temporaryWide, text))
        return false;
    std::error_code error;
    const auto targetStatus = std::filesystem::status(target, error);
    const auto permissions = std::filesystem::exists(targetStatus)
                                 ? targetStatus.permissions()
                                 : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(temporary, permissions, error);
    if (!error && Platform::ReplaceWithFile(temporaryWide, Platform::FromFileSystemPath(target)))
        return true;
    Platform::RemoveFileAt(temporaryWide);
    return false;
}

// Reads the file, changes its lines and writes them back, under the lock beside the file: two writers, in
// one process or in two, each see what the other wrote, and no update is lost. A file that cannot be read
// or written is left alone and nothing is made beside it.
template <typename Change>
bool UpdateLines(const std::wstring& path, bool missingIsDone, Change&& change)
{
    const std::filesystem::path target = ResolveTarget(Platform::ToFileSystemPath(path));
    const std::wstring targetWide = Platform::FromFileSystemPath(target);
    std::vector<std::string> lines;
    ReadResult read = ReadAllLines(targetWide, lines);
    if (read == ReadResult::Unreadable)
        return false;
    if (read == ReadResult::Missing && missingIsDone)
        return true;
    // A file that may not be written stays as it is, although a rename could replace it.
    if (read == ReadResult::Read && (!FilterAllows(targetWide, true) || !Platform::CanWriteFile(targetWide)))
        return false;

    std::filesystem::path lockPath = target;
    lockPath += ".lock";
    const std::wstring lockPathWide = Platform::FromFileSystemPath(lockPath);
    if (!FilterAllows(lockPathWide, true))
        return false;
    const Platform::ExclusiveFileLock lock(lockPathWide);
    if (!lock.IsHeld())
        return false;
    // What another writer stored before the lock was ours is kept.
    lines.clear();
    read = ReadAllLines(targetWide, lines);
    if (read == ReadResult::Unreadable)
        return false;
    if (read == ReadResult::Missing && missingIsDone)
        return true;
    change(lines);
    return ReplaceFileWithLines(target, lines);
}
} // namespace

ConfigFile::ConfigFile(std::wstring_view path) : path_(path) {}

bool ConfigFile::Exists() const
{
    return !path_.empty() && FileExists(path_);
}

bool ConfigFile::GetValue(std::string_view key, std::string& value)
{
    if (const auto cached = cache_.find(key); cached != cache_.end())
    {
        value = cached->second;
        return true;
    }
    std::vector<std::string> lines;
    if (ReadAllLines(path_, lines) != ReadResult::Read)
        return false;
    for (const std::string& line : lines)
    {
        if (!IsSettingOf(line, key))
            continue;
        const std::string found(Trim(std::string_view(line).substr(key.size() + 1), Blanks));
        cache_.insert_or_assign(std::string(key), found);
        value = found;
        return true;
    }
    return false;
}

bool ConfigFile::GetValueWide(std::string_view key, std::wstring& value)
{
    std::string found;
    if (!GetValue(key, found))
        return false;
    value = Utf8ToUtf16(found);
    return true;
}

float ConfigFile::GetFloat(std::string_view key, float defaultValue)
{
    std::string found;
    if (!GetValue(key, found))
        return defaultValue;
    return static_cast<float>(StringToDouble(found));
}

bool ConfigFile::ReadAll(std::map<std::string, std::string>& values) const
{
    std::vector<std::string> lines;
    if (ReadAllLines(path_, lines) != ReadResult::Read)
        return false;
    for (const std::string& line : lines)
    {
        const std::string_view text = Trim(line, Blanks);
        if (text.empty() || text.front() == ';')
            continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            return false;
        values.insert_or_assign(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return true;
}

bool ConfigFile::SetValue(std::string_view key, std::string_view value)
{
    // Values come from outside (the service names the context key): none may add a line to the file.
    if (key.find_first_of("\r\n=") != std::string_view::npos || value.find_first_of("\r\n") != std::string_view::npos)
        return false;
    cache_.insert_or_assign(std::string(key), std::string(value));
    return UpdateLines(path_, false, [&](std::vector<std::string>& lines) { SetKeyValueLine(lines, key, value); });
}

bool ConfigFile::SetValue(std::string_view key, std::wstring_view value)
{
    return SetValue(key, std::string_view(Utf16ToUtf8(value)));
}

bool ConfigFile::RemoveValue(std::string_view key)
{
    if (const auto cached = cache_.find(key); cached != cache_.end())
        cache_.erase(cached);
    return UpdateLines(path_, true,
                       [&](std::vector<std::string>& lines)
                       {
                           for (std::size_t i = lines.size(); i > 0; --i)
                               if (IsSettingOf(lines[i - 1], key))
                                   lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i - 1));
                       });
}

void SetKeyValueLine(std::vector<std::string>& lines, std::string_view key, std::string_view value)
{
    std::string setting;
    setting.reserve(key.size() + 1 + value.size());
    setting.append(key).append("=").append(value);
    for (std::string& line : lines)
    {
        if (IsSettingOf(line, key))
        {
            line = std::move(setting);
            return;
        }
    }
    lines.push_back(std::move(setting));
}

void SetConfigFileOpenFilterForTesting(ConfigFileOpenFilter filter) noexcept
{
    openFilter.store(filter, std::memory_order_relaxed);
}

} // namespace Talvor
