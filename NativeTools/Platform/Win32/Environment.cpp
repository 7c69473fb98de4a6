// The process environment through GetEnvironmentVariable and SetEnvironmentVariable, which child processes
// inherit (the C runtime's copy would not see changes made by other modules). Narrow text is converted through
// the ANSI code page by the A functions.
#include "NativeTools/Platform/Environment.h"

#include <windows.h>

#include <vector>

namespace Talvor::Platform
{
namespace
{

template <typename Char>
bool IsUsableName(std::basic_string_view<Char> name)
{
    return !name.empty() && name.find(Char{0}) == std::basic_string_view<Char>::npos;
}

// The value through the A or W call, whose buffer grows until the value fits.
template <typename Char>
std::optional<std::basic_string<Char>> ReadVariable(std::basic_string_view<Char> name,
                                                    DWORD(WINAPI* read)(const Char*, Char*, DWORD))
{
    if (!IsUsableName(name))
        return std::nullopt;
    const std::basic_string<Char> terminated(name);
    std::vector<Char> buffer(256);
    for (;;)
    {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = read(terminated.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
        {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return std::nullopt;
            return std::basic_string<Char>();
        }
        if (length < buffer.size())
            return std::basic_string<Char>(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

} // namespace

std::optional<std::string> ReadEnvironmentVariable(std::string_view name)
{
    return ReadVariable(name, &GetEnvironmentVariableA);
}

std::optional<std::wstring> ReadEnvironmentVariableWide(std::wstring_view name)
{
    return ReadVariable(name, &GetEnvironmentVariableW);
}

bool WriteEnvironmentVariable(std::string_view name, std::string_view value)
{
    if (!IsUsableName(name) || name.find('=') != std::string_view::npos || value.find('\0') != std::string_view::npos)
        return false;
    return SetEnvironmentVariableA(std::string(name).c_str(), std::string(value).c_str()) != FALSE;
}

bool EraseEnvironmentVariable(std::string_view name)
{
    if (!IsUsableName(name) || name.find('=') != std::string_view::npos)
        return false;
    // Removing a variable that is not set succeeds too: it is unset afterwards.
    return SetEnvironmentVariableA(std::string(name).c_str(), nullptr) != FALSE ||
           GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

} // namespace Talvor::Platform
