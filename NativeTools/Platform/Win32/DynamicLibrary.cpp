#include "NativeTools/Platform/DynamicLibrary.h"

#include "NativeTools/Platform/SystemError.h"
#include "NativeTools/Platform/Utf8.h"

#include <fmt/format.h>
#include <windows.h>

#include <vector>

namespace Talvor::Platform
{

LibraryHandle OpenLibrary(const std::string& path, std::string& errorText)
{
    const std::wstring widePath = Utf8AsWide(path);
    // No error box for a missing library: the caller reports it.
    const HMODULE module = LoadLibraryExW(widePath.c_str(), nullptr, 0);
    if (!module)
    {
        const int error = GetLastSystemError();
        // The form of the system's last-error text everywhere in the library: the message and the code.
        const std::string message = GetSystemErrorMessage(error);
        errorText = fmt::format("{} (0x{:x})", message.empty() ? "the library cannot be loaded" : message,
                                static_cast<unsigned int>(error));
    }
    return reinterpret_cast<LibraryHandle>(module);
}

void* FindLibrarySymbol(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

bool CloseLibrary(LibraryHandle library)
{
    return library && FreeLibrary(reinterpret_cast<HMODULE>(library)) != FALSE;
}

std::string GetLibraryFilePath(LibraryHandle library)
{
    // The path can be longer than MAX_PATH: grow until it fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;)
    {
        const DWORD length =
            GetModuleFileNameW(reinterpret_cast<HMODULE>(library), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return WideAsUtf8(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace Talvor::Platform
