// Stands in for LoadLibrary and its relatives with dlopen, dlsym, dlclose and the link map.
#include "NativeTools/Platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <vector>

namespace Talvor::Platform
{

LibraryHandle OpenLibrary(const std::string& path, std::string& errorText)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        errorText = reason ? reason : "the library cannot be loaded";
    }
    return static_cast<LibraryHandle>(handle);
}

void* FindLibrarySymbol(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

bool CloseLibrary(LibraryHandle library)
{
    return library && dlclose(library) == 0;
}

std::string GetLibraryFilePath(LibraryHandle library)
{
    if (library)
    {
        link_map* map = nullptr;
        if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
            return {};
        return map->l_name;
    }
    // The link can be longer than any fixed buffer: grow until it fits.
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace Talvor::Platform
