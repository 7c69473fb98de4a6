// Plain text on the clipboard (narrow text in the ANSI code page). Failures give false and leave outputs alone.
#pragma once

#include <string>
#include <string_view>

namespace Talvor
{

// Places the text on the clipboard; false when the clipboard refuses it.
bool SetClipboardText(std::string_view text);
// The clipboard's plain text into out; false when there is none or the clipboard cannot be opened.
bool GetClipboardText(std::string& out);

} // namespace Talvor
