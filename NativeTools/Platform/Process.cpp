/*
 * Matches the prefix only at the very start: "cmd /c dir" gives 6, "cmd/c dir" gives 5.
 */
#include "NativeTools/Platform/Process.h"

namespace Talvor::Platform
{

std::size_t InterpreterPrefixLength(std::string_view commandLine)
{
    for (const std::string_view prefix : {std::string_view("cmd /c"), std::string_view("cmd/c")})
        if (commandLine.starts_with(prefix))
            return prefix.size();
    return 0;
}

} // namespace Talvor::Platform
