// POSIX environment: getenv/setenv/unsetenv on UTF-8 text (the ANSI code page of this build).
#include "NativeTools/Platform/Environment.h"

#include "NativeTools/TextConversions.h"

#include <cstdlib>

namespace Talvor::Platform
{
namespace
{

// A name with an embedded null would be cut at c_str(), so "A\0B" would address the variable "A".
bool IsUsableName(std::string_view name)
{
    return !name.empty() && name.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<std::string> ReadEnvironmentVariable(std::string_view name)
{
    if (!IsUsableName(name))
        return std::nullopt;
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
        return std::nullopt;
    // Copied out because a later setenv or unsetenv may change or free the storage that getenv
    // points to.
    return std::string(value);
}

std::optional<std::wstring> ReadEnvironmentVariableWide(std::wstring_view name)
{
    const std::optional<std::string> value = ReadEnvironmentVariable(WideToAnsi(name));
    if (!value)
        return std::nullopt;
    return AnsiToWide(*value);
}

bool WriteEnvironmentVariable(std::string_view name, std::string_view value)
{
    if (!IsUsableName(name) || value.find('\0') != std::string_view::npos)
        return false;
    // The final 1 overwrites an existing value. An empty value still sets the variable, which then
    // reads back as an empty string and not as nullopt.
    return ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

// Erasing a variable that is not set counts as success, as unsetenv returns 0 for it.
bool EraseEnvironmentVariable(std::string_view name)
{
    if (!IsUsableName(name))
        return false;
    return ::unsetenv(std::string(name).c_str()) == 0;
}

} // namespace Talvor::Platform
