/*
 * Passes the thread's last system error through as an int and turns error codes into text.
 */
#include "NativeTools/Platform/SystemError.h"

#include <windows.h>

namespace Talvor::Platform
{

int GetLastSystemError()
{
    return static_cast<int>(GetLastError());
}

void SetLastSystemError(int code)
{
    SetLastError(static_cast<DWORD>(code));
}

std::string GetSystemErrorMessage(int code)
{
    char* buffer = nullptr;
    // With ALLOCATE_BUFFER Windows allocates the text and stores its address in buffer, hence the
    // cast of a char** and the LocalFree below. An unknown code gives length 0 and an empty
    // message.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string message;
    if (length != 0 && buffer != nullptr)
        message.assign(buffer, length);
    LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

} // namespace Talvor::Platform
