// The system's ANSI code page (CP_ACP) through the Win32 conversions. Characters without a code of the code page
// become its default character; no best-fit look-alikes are chosen, so that a converted path or name never
// names something else than the text did.
#include "NativeTools/Platform/CodePage.h"

#include <windows.h>

namespace Talvor::Platform
{

void AppendAnsiAsWide(std::string_view text, std::wstring& result)
{
    if (text.empty())
        return;
    const int size = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (needed <= 0)
        return;
    const std::size_t start = result.size();
    result.resize(start + static_cast<std::size_t>(needed));
    const int written = MultiByteToWideChar(CP_ACP, 0, text.data(), size, result.data() + start, needed);
    result.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
}

void AppendWideAsAnsi(std::wstring_view text, std::string& result)
{
    if (text.empty())
        return;
    const int size = static_cast<int>(text.size());
    const int needed =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return;
    const std::size_t start = result.size();
    result.resize(start + static_cast<std::size_t>(needed));
    const int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), size, result.data() + start,
                                            needed, nullptr, nullptr);
    result.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
}

} // namespace Talvor::Platform
