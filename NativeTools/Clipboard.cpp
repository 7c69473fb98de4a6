#include "NativeTools/Clipboard.h"

#include "NativeTools/Platform/Clipboard.h"

namespace Talvor
{

bool SetClipboardText(std::string_view text)
{
    // The text stops at an embedded NUL, as a terminated clipboard text does.
    return Platform::WriteClipboardText(text.substr(0, text.find('\0')));
}

bool GetClipboardText(std::string& out)
{
    std::string text;
    if (!Platform::ReadClipboardText(text))
        return false;
    out = std::move(text);
    return true;
}

} // namespace Talvor
