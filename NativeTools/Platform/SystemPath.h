// Paths in the form the system calls take: UTF-16 on Windows, narrow text in the ANSI code page (UTF-8)
// elsewhere. Not for use outside the platform layer.
#pragma once

#include "NativeTools/TextConversions.h"

#include <string>
#include <string_view>

namespace Talvor::Platform
{

#if defined(_WIN32)
using SystemPath = std::wstring;
#else
using SystemPath = std::string;
#endif

// A path with an embedded NUL would name a different, shorter path at the system call: it names nothing.
inline bool ToSystemPath(std::wstring_view path, SystemPath& systemPath)
{
    if (path.find(L'\0') != std::wstring_view::npos)
        return false;
#if defined(_WIN32)
    systemPath.assign(path);
#else
    systemPath = WideToAnsi(path);
#endif
    return true;
}

inline bool ToSystemPath(std::string_view path, SystemPath& systemPath)
{
    if (path.find('\0') != std::string_view::npos)
        return false;
#if defined(_WIN32)
    systemPath = AnsiToWide(path);
#else
    systemPath.assign(path);
#endif
    return true;
}

} // namespace Talvor::Platform
