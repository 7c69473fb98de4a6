/*
 * Finds and reads the plug-in's string resources. Start-up and the description entry first call
 * LoadLanguageResourceModule, which may point ResourceModuleHandle at a language module. Lookups
 * then go through GetResourceString, which tries that module, falls back to ModuleHandle and
 * caches the text by id. ModuleHandle and ModulePath must be set before, since the fallback and
 * the language module's path depend on them.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/ResourceStrings.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginState.h"

#include <PathConfig.h>

#include "NativeTools/TextConversions.h"

#include <map>
#include <mutex>
#include <vector>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

namespace
{

constexpr int DefaultCapacity = 260;
// Far beyond any path or string resource: a reader that keeps filling the buffer ends here.
constexpr int MaxCapacity = 1 << 20;

// The buffer rule shared by the two readers: a result that fills the buffer doubles it and reads again.
template <typename Read>
std::wstring ReadIntoGrowingBuffer(int initialCapacity, Read read)
{
    int room = initialCapacity > 0 ? initialCapacity : DefaultCapacity;
    for (;;)
    {
        std::vector<wchar_t> buffer(static_cast<std::size_t>(room) + 1, L'\0');
        const int length = read(buffer.data(), room);
        if (length <= 0)
            return {};
        // GetModuleFileNameW reports a cut result as room and LoadStringW as room - 1, so a length
        // below both proves the text whole. Starting at 260, a text of 258 characters is returned,
        // while one of 259 is read again with 520. The doubling ends at 1,064,960, the first size
        // past MaxCapacity.
        if (length < room - 1 || room >= MaxCapacity)
            return std::wstring(buffer.data(), static_cast<std::size_t>(std::min(length, room)));
        room *= 2;
    }
}

} // namespace

std::wstring GetModuleFilePath(int initialCapacity)
{
    return ReadIntoGrowingBuffer(initialCapacity, [](wchar_t* buffer, int room)
                                 { return static_cast<int>(GetModuleFileNameW(ModuleHandle, buffer, room)); });
}

std::wstring LoadStringFromModule(HINSTANCE module, unsigned id, int initialCapacity)
{
    return ReadIntoGrowingBuffer(initialCapacity, [module, id](wchar_t* buffer, int room)
                                 { return LoadStringW(module, id, buffer, room); });
}

std::wstring GetLanguageResourceModulePath(std::wstring_view modulePath, std::wstring_view language)
{
    if (language == L"en-US")
        return {};
    // At least one character must stand before the dot, and the size test also keeps size() - 4
    // from wrapping. For "C:\P\Wrenlo.abc" and "de-DE" the result is "C:\P\Wrenlo.de-DE.dll".
    if (modulePath.size() < 5 || modulePath[modulePath.size() - 4] != L'.')
        return {};
    std::wstring path(modulePath.substr(0, modulePath.size() - 4));
    path += L".";
    path += language;
    path += L".dll";
    return path;
}

void LoadLanguageResourceModule()
{
    static std::once_flag searched;
    std::call_once(searched,
                   []
                   {
                       const std::wstring path =
                           GetLanguageResourceModulePath(ModulePath, MaxSDK::Util::GetLanguagePackDirName());
                       if (path.empty())
                           return;
                       // The error mode belongs to the whole process, so the host's own mode is
                       // put back right after the load.
                       const UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
                       // As data: loading the module as code would run whatever code it carries.
                       HMODULE module = LoadLibraryExW(path.c_str(), nullptr,
                                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
                       SetErrorMode(previousMode);
                       if (module != nullptr)
                           ResourceModuleHandle = module;
                   });
}

const wchar_t* GetResourceString(HINSTANCE primaryModule, unsigned id, HINSTANCE fallbackModule)
{
    static std::mutex mutex;
    static std::map<unsigned, std::wstring> cache;
    const std::lock_guard lock(mutex);
    // The id alone is the key, so the modules passed matter on the first request for an id; later
    // requests get the same text.
    const auto found = cache.find(id);
    if (found != cache.end())
        return found->second.c_str();
    std::wstring text = primaryModule != nullptr ? LoadStringFromModule(primaryModule, id, 0) : std::wstring();
    if (text.empty() && fallbackModule != nullptr && fallbackModule != primaryModule)
        text = LoadStringFromModule(fallbackModule, id, 0);
    // Map nodes do not move on later inserts, which keeps the returned pointer valid.
    return cache.emplace(id, std::move(text)).first->second.c_str();
}

const wchar_t* LoadResourceString(unsigned id)
{
    return GetResourceString(ResourceModuleHandle, id, ModuleHandle);
}

QString LoadResourceQString(unsigned id)
{
    return QString::fromStdString(Utf16ToUtf8(LoadResourceString(id)));
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
