/*
 * Loads and frees libraries, looks up their functions and finds a module's folder through the
 * platform layer, which takes and returns paths in UTF-8. A handle from LoadDynamicLibrary is what
 * the other module functions expect.
 */
#include "NativeTools/DynamicLibrary.h"

#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/Platform/Environment.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/Utf8.h"
#include "NativeTools/TextConversions.h"

namespace Talvor
{

ModuleHandle LoadDynamicLibrary(std::wstring_view path, std::string* errorText)
{
    std::string reason;
    const ModuleHandle module = Platform::OpenLibrary(Platform::WideAsUtf8(path), reason);
    if (!module)
    {
        // The reason goes to one place only: a caller that takes the text must report it, since
        // nothing is logged then.
        if (errorText)
            *errorText = reason;
        else
            TALVOR_LOG_WARNING(L"Could not load {}, error: {}", path, AnsiToWide(reason));
    }
    return module;
}

void* GetLibraryFunction(ModuleHandle module, const char* name)
{
    return Platform::FindLibrarySymbol(module, name);
}

int FreeDynamicLibrary(ModuleHandle module)
{
    return Platform::CloseLibrary(module) ? 1 : 0;
}

std::wstring GetModuleDirectory(ModuleHandle module)
{
    const std::wstring file = Platform::Utf8AsWide(Platform::GetLibraryFilePath(module));
    const std::size_t separator = file.rfind(Platform::PreferredPathSeparator);
    if (separator == std::wstring::npos)
        return {};
    // The added 1 keeps the separator, so a file name can be appended directly: "/opt/lib/a.so"
    // gives "/opt/lib/".
    return file.substr(0, separator + 1);
}

const char* GetLibrarySearchPathVariable()
{
    return Platform::LibrarySearchPathVariable;
}

char GetPathListSeparator()
{
    return Platform::PathListSeparator;
}

bool SetEnvironmentString(std::string_view name, std::string_view value)
{
    return Platform::WriteEnvironmentVariable(name, value);
}

} // namespace Talvor
