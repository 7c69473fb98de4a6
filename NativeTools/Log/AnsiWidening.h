#pragma once
// Internal to the log framework: appends narrow text in the ANSI code page to a wide container,
// without a conversion buffer for ASCII, the usual case of log texts.

#include "NativeTools/TextConversions.h"

#include <string>
#include <string_view>

namespace Talvor::Log::Detail
{

template <typename WideContainer>
void AppendAnsiText(WideContainer& out, std::string_view text)
{
    const std::size_t start = out.size();
    for (const char c : text)
    {
        if (static_cast<unsigned char>(c) >= 0x80)
        {
            out.resize(start);
            const std::wstring wide = AnsiToWide(text);
            out.append(wide.data(), wide.data() + wide.size());
            return;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
}

} // namespace Talvor::Log::Detail
