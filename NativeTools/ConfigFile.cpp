#include "NativeTools/ConfigFile.h"

#include "NativeTools/FileTools.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StringTools.h"
#include "NativeTools/StringToolsBase.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace Talvor
{

namespace
{
constexpr std::string_view Blanks = " \t\r\n";

std::atomic<ConfigFileOpenFilter> openFilter{nullptr};

bool OpenForReading(std::ifstream& stream, std::wstring_view path)
{
    const ConfigFileOpenFilter filter = openFilter.load(std::memory_order_relaxed);
    if (filter != nullptr && !filter(path, false))
        return false;
    return OpenInputFile(stream, path, std::ios_base::in);
}

bool OpenForWriting(std::ofstream& stream, std::wstring_view path, std::ios_base::openmode mode)
{
    const ConfigFileOpenFilter filter = openFilter.load(std::memory_order_relaxed);
    if (filter != nullptr && !filter(path, true))
        return false;
    return OpenOutputFile(stream, path, mode);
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

ReadResult ReadAllLines(const std::wstring& path, std::vector<std::string>& lines)
{
    const Platform::PathKind kind = Platform::QueryPathKind(path);
    if (kind == Platform::PathKind::Missing)
        return ReadResult::Missing;
    if (kind == Platform::PathKind::Directory)
        return ReadResult::Unreadable;
    std::ifstream stream;
    if (!OpenForReading(stream, path))
        return ReadResult::Unreadable;
    ReadLines(stream, lines);
    return stream.bad() ? ReadResult::Unreadable : ReadResult::Read;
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
bool ReplaceFileWithLines(const std::wstring& path, const std::vector<std::string>& lines)
{
    static std::atomic<unsigned> writeCounter{0};
    const std::filesystem::path target = ResolveTarget(Platform::ToFileSystemPath(path));
    std::filesystem::path temporary = target;
    temporary += fmt::format(".{}-{}.tmp", GetCallingProcessId(), ++writeCounter);
    const std::wstring temporaryWide = Platform::FromFileSystemPath(temporary);

    // A file that may not be written stays as it is, although a rename could replace it.
    std::error_code error;
    if (std::filesystem::exists(target, error))
    {
        std::ofstream probe;
        if (!OpenForWriting(probe, Platform::FromFileSystemPath(target), std::ios_base::app))
            return false;
    }

    // The new content is never readable by others, not even before its permissions are settled.
    std::ofstream stream;
    if (!Platform::CreateOwnerOnlyFile(temporaryWide))
        return false;
    if (!OpenForWriting(stream, temporaryWide, std::ios_base::trunc))
    {
        std::filesystem::remove(temporary, error);
        return false;
    }
    WriteLines(stream, lines);
    stream.close();
    if (!stream.fail())
    {
        const auto targetStatus = std::filesystem::status(target, error);
        const auto permissions = std::filesystem::exists(targetStatus)
                                     ? targetStatus.permissions()
                                     : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
        std::filesystem::permissions(temporary, permissions, error);
        if (!error)
            std::filesystem::rename(temporary, target, error);
        if (!error)
            return true;
    }
    std::filesystem::remove(temporary, error);
    return false;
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
    std::ifstream stream;
    if (!OpenForReading(stream, path_))
        return false;
    std::string line;
    while (std::getline(stream, line))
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
    std::ifstream stream;
    if (!OpenForReading(stream, path_))
        return false;
    std::string line;
    while (std::getline(stream, line))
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
    std::vector<std::string> lines;
    if (ReadAllLines(path_, lines) == ReadResult::Unreadable)
        return false;
    SetKeyValueLine(lines, key, value);
    return ReplaceFileWithLines(path_, lines);
}

bool ConfigFile::SetValue(std::string_view key, std::wstring_view value)
{
    return SetValue(key, std::string_view(Utf16ToUtf8(value)));
}

bool ConfigFile::RemoveValue(std::string_view key)
{
    if (const auto cached = cache_.find(key); cached != cache_.end())
        cache_.erase(cached);
    std::vector<std::string> lines;
    switch (ReadAllLines(path_, lines))
    {
    case ReadResult::Missing:
        return true;
    case ReadResult::Unreadable:
        return false;
    case ReadResult::Read:
        break;
    }
    for (std::size_t i = lines.size(); i > 0; --i)
        if (IsSettingOf(lines[i - 1], key))
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i - 1));
    return ReplaceFileWithLines(path_, lines);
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
