/*
 * Answers Windows-style module, string and error-mode calls for a host without those services.
 * LoadLibraryExW hands out two kinds of handle: a loaded library's, or the address of a DataModule
 * held in a shared map. Membership in that map is what tells the two apart, so GetModuleFileNameW
 * and LoadStringW search it first and pass other handles to the platform layer. Entries are never
 * removed, so a data handle stays valid once given out.
 */
#include "StandIns/MaxSdk/WindowsShims.h"

#include "StandIns/MaxSdk/SdkState.h"

#include "NativeTools/DynamicLibrary.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/Platform/DynamicLibrary.h"
#include "NativeTools/Platform/StringResources.h"
#include "NativeTools/TextConversions.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

using Talvor::MaxSdkDetail::State;

namespace
{

// A resource module read as data: its file and its string table.
struct DataModule
{
    std::wstring path;
    std::map<UINT, std::wstring> strings;
};

std::map<const void*, std::unique_ptr<DataModule>>& DataModules()
{
    // Allocated once and never deleted, so handles can still be looked up while other static
    // objects are being destroyed at exit.
    static auto* const modules = new std::map<const void*, std::unique_ptr<DataModule>>;
    return *modules;
}

const DataModule* FindDataModule(HMODULE module)
{
    const auto found = DataModules().find(module);
    return found == DataModules().end() ? nullptr : found->second.get();
}

// Turns a line "12<TAB>Hello", with or without a trailing carriage return, into strings[12] =
// "Hello". Lines without a purely numeric id before the first tab are skipped, and a repeated id
// keeps its last text.
std::map<UINT, std::wstring> ParseStringTable(const std::string& bytes)
{
    std::map<UINT, std::wstring> strings;
    std::size_t start = 0;
    while (start < bytes.size())
    {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t tab = line.find('\t');
        // An empty id needs its own test: all_of accepts an empty range, and stoul would then
        // throw.
        if (tab != std::string::npos && tab > 0 &&
            std::all_of(line.begin(), line.begin() + static_cast<long>(tab),
                        [](char c) { return c >= '0' && c <= '9'; }))
            strings[static_cast<UINT>(std::stoul(line.substr(0, tab)))] = Talvor::Utf8ToUtf16(line.substr(tab + 1));
        start = end + 1;
    }
    return strings;
}

// The Windows copy rule: at most size - 1 characters and a NUL.
int CopyCut(const std::wstring& text, wchar_t* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // With size 4, "Hello" becomes "Hel" plus the NUL and 3 is returned; size 1 writes just the
    // NUL.
    const int length = std::min(static_cast<int>(text.size()), size - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = L'\0';
    return length;
}

} // namespace

HMODULE ModuleFromLibraryHandle(void* libraryHandle)
{
    return static_cast<HMODULE>(libraryHandle);
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size)
{
    std::wstring path;
    if (const DataModule* data = FindDataModule(module))
        path = data->path;
    else
        path = Talvor::Utf8ToUtf16(
            Talvor::Platform::GetLibraryFilePath(reinterpret_cast<Talvor::Platform::LibraryHandle>(module)));
    if (path.empty() || size == 0)
        return 0;
    const int copied = CopyCut(path, buffer, static_cast<int>(size));
    // For a 6-character path, size 7 copies it whole and returns 6, while size 6 copies 5
    // characters and returns 6, the size, to report the cut.
    return static_cast<std::size_t>(copied) < path.size() ? size : static_cast<DWORD>(copied);
}

int LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int bufferMax)
{
    if (module == nullptr)
        return 0;
    if (const DataModule* data = FindDataModule(module))
    {
        const auto found = data->strings.find(id);
        return found == data->strings.end() ? 0 : CopyCut(found->second, buffer, bufferMax);
    }
    return Talvor::Platform::LoadLibraryString(reinterpret_cast<Talvor::Platform::LibraryHandle>(module), id, buffer,
                                               bufferMax);
}

HMODULE LoadLibraryExW(const wchar_t* path, void* file, DWORD flags)
{
    if (path == nullptr || file != nullptr)
        return nullptr;
    const std::wstring modulePath(path);
    if ((flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0)
    {
        if (!Talvor::FileExists(modulePath))
            return nullptr;
        auto module = std::make_unique<DataModule>();
        module->path = modulePath;
        module->strings = ParseStringTable(Talvor::ReadFileContents(std::wstring_view(modulePath)));
        // Taken before the move, which empties the local pointer but leaves the DataModule at the
        // same address.
        auto* handle = reinterpret_cast<HMODULE>(module.get());
        DataModules()[handle] = std::move(module);
        return handle;
    }
    std::string errorText;
    return reinterpret_cast<HMODULE>(Talvor::LoadDynamicLibrary(modulePath, &errorText));
}

UINT SetErrorMode(UINT mode)
{
    const UINT previous = State().errorMode;
    State().errorMode = mode;
    return previous;
}

BOOL DisableThreadLibraryCalls(HMODULE module)
{
    return module != nullptr ? TRUE : FALSE;
}

void InitCommonControls()
{
    ++State().initCommonControlsCount;
}
