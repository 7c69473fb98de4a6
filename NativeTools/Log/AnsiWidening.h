#pragma once
// Internal to the log framework: appends narrow text in the ANSI code page to a wide container,
// without a conversion buffer for ASCII, the usual case of log texts. The container needs size(),
// resize() and data(), as std::wstring and fmt's memory buffers have.

#include "NativeTools/TextConversions.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace Talvor::Log::Detail
{

inline bool IsAsciiText(std::string_view text) noexcept
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

template <typename WideContainer>
void AppendAnsiText(WideContainer& out, std::string_view text)
{
    const std::size_t start = out.size();
    if (!IsAsciiText(text))
    {
        const std::wstring wide = AnsiToWide(text);
        out.resize(start + wide.size());
        std::copy(wide.begin(), wide.end(), out.data() + start);
        return;
    }
    // One resize and a loop the compiler widens many characters at a time.
    out.resize(start + text.size());
    wchar_t* to = out.data() + start;
    for (std::size_t i = 0; i < text.size(); ++i)
        to[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
}

} // namespace Talvor::Log::Detail
