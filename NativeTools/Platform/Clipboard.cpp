// The tests' switch that makes the clipboard refuse, in front of either platform's clipboard.
#include "NativeTools/Platform/Clipboard.h"

#include "NativeTools/Platform/SystemCalls.h"

#include <atomic>

namespace Talvor::Platform
{
namespace
{
std::atomic<bool> clipboardAvailable{true};
} // namespace

bool WriteClipboardText(std::string_view text)
{
    return clipboardAvailable.load() && System::WriteClipboardText(text);
}

bool ReadClipboardText(std::string& text)
{
    return clipboardAvailable.load() && System::ReadClipboardText(text);
}

void ClearClipboard()
{
    System::ClearClipboard();
}

void SetClipboardAvailable(bool available)
{
    clipboardAvailable.store(available);
}

} // namespace Talvor::Platform
