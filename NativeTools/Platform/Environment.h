// The process environment behind the project's own names. Narrow names and values are in the ANSI code page.
// The environment is process-wide and seen by child processes; these calls add no lock around it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Talvor::Platform
{

// The variable's value, or nothing when it is unset (or the name is empty).
std::optional<std::string> ReadEnvironmentVariable(std::string_view name);
std::optional<std::wstring> ReadEnvironmentVariableWide(std::wstring_view name);

// Sets the variable for this process and the processes it starts; false when the system refuses (an empty
// name, or a name holding '=').
bool WriteEnvironmentVariable(std::string_view name, std::string_view value);
// Removes the variable; true when it is unset afterwards.
bool EraseEnvironmentVariable(std::string_view name);

} // namespace Talvor::Platform
