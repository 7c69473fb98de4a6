#include "NativeTools/Platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace Talvor::Platform
{

int GetLastSystemError()
{
    return errno;
}

void SetLastSystemError(int code)
{
    errno = code;
}

std::string GetSystemErrorMessage(int code)
{
    char buffer[256];
    // The GNU form may return a static text instead of filling the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    const std::string_view message = text ? text : "";
    if (message.empty() || message.starts_with("Unknown error"))
        return {};
    return std::string(message);
}

} // namespace Talvor::Platform
