// Stands in for RtlCaptureStackBackTrace and the debug-help symbol look-up: backtrace, the dynamic symbol
// table (the library links with -rdynamic) and the C++ demangler. These calls are thread-safe, so unlike
// the Windows symbol handler they need no lock.
#include "NativeTools/Platform/StackTrace.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <string_view>
#include <vector>

namespace Talvor::Platform
{
namespace
{
constexpr std::size_t MaxNameLength = 255;

// Cuts the parameter list (and any qualifiers after it) from a demangled function name.
std::string_view WithoutParameters(std::string_view name)
{
    const std::size_t close = name.rfind(')');
    if (close == std::string_view::npos)
        return name;
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;)
    {
        if (name[i] == ')')
            ++depth;
        else if (name[i] == '(' && --depth == 0)
            return i == 0 ? name : name.substr(0, i);
    }
    return name;
}

// The index of the frame that returns into this function: usually 0, but a sanitizer's wrapper of
// backtrace adds a frame of its own in front.
int OwnFrameIndex(void* const* frames, int count)
{
    for (int i = 0; i < count && i < 4; ++i)
    {
        Dl_info info{};
        if (dladdr(static_cast<char*>(frames[i]) - 1, &info) != 0 &&
            info.dli_saddr == reinterpret_cast<void*>(&CaptureStackFrames))
            return i;
    }
    return 0;
}
} // namespace

__attribute__((noinline)) int CaptureStackFrames(void** frames, int maxFrames, int framesToSkip)
{
    if (maxFrames <= 0)
        return 0;
    constexpr int spareFrames = 4;
    const int skip = std::max(framesToSkip, 0) + 1;
    std::vector<void*> all(static_cast<std::size_t>(maxFrames + skip + spareFrames));
    const int captured = backtrace(all.data(), static_cast<int>(all.size()));
    const int first = OwnFrameIndex(all.data(), captured) + skip;
    const int count = std::clamp(captured - first, 0, maxFrames);
    std::copy_n(all.begin() + first, count, frames);
    return count;
}

bool ResolveFrameName(void* address, std::string& name)
{
    // A return address points past the call; step back into the calling instruction.
    void* const lookup = static_cast<char*>(address) - 1;
    Dl_info info{};
    void* symbolEntry = nullptr;
    if (dladdr1(lookup, &info, &symbolEntry, RTLD_DL_SYMENT) == 0 || info.dli_sname == nullptr ||
        symbolEntry == nullptr)
        return false;
    const auto* symbol = static_cast<const ElfW(Sym)*>(symbolEntry);
    // dladdr names the nearest exported symbol below the address, which may end before it (a function
    // with internal linkage lies between).
    const auto offset = static_cast<std::size_t>(static_cast<char*>(lookup) - static_cast<char*>(info.dli_saddr));
    if (offset >= symbol->st_size)
        return false;
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    const std::string_view full =
        status == 0 && demangled != nullptr ? std::string_view(demangled) : std::string_view(info.dli_sname);
    name.assign(WithoutParameters(full));
    // ABI tags ("[abi:cxx11]") are no part of the name as written in the source.
    for (std::size_t tag; (tag = name.find("[abi:")) != std::string::npos;)
    {
        const std::size_t close = name.find(']', tag);
        name.erase(tag, close == std::string::npos ? std::string::npos : close + 1 - tag);
    }
    if (name.size() > MaxNameLength)
        name.resize(MaxNameLength);
    std::free(demangled);
    return true;
}

} // namespace Talvor::Platform
