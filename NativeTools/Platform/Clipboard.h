// The plain-text clipboard. This build has no desktop session to share it with, so the clipboard lives in the
// process (one text, guarded by a lock) and stands in for the system's; tests can make it refuse.
#pragma once

#include <string>
#include <string_view>

namespace Talvor::Platform
{

// Replaces the clipboard's content with the text; false when the clipboard refuses.
bool WriteClipboardText(std::string_view text);
// The clipboard's text; false when it holds none or refuses.
bool ReadClipboardText(std::string& text);
// Empties the clipboard.
void ClearClipboard();
// While unavailable, every clipboard call refuses (as when another program holds it open).
void SetClipboardAvailable(bool available);

} // namespace Talvor::Platform
