// Paths in the form the POSIX calls take: UTF-8, the ANSI code page of this build.
#pragma once

#include "NativeTools/TextConversions.h"

#include <string>
#include <string_view>

namespace Talvor::Platform
{

// A path with an embedded NUL would name a different, shorter path at the system call: it names nothing.
inline bool ToSystemPath(std::wstring_view path, std::string& systemPath)
{
    if (path.find(L'\0') != std::wstring_view::npos)
        return false;
    systemPath = WideToAnsi(path);
    return true;
}

inline bool ToSystemPath(std::string_view path, std::string& systemPath)
{
    if (path.find('\0') != std::string_view::npos)
        return false;
    systemPath.assign(path);
    return true;
}

} // namespace Talvor::Platform
