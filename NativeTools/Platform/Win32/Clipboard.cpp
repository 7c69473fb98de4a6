// The system clipboard's plain text (CF_TEXT, in the ANSI code page), opened without an owner window and
// closed again on every path.
#include "NativeTools/Platform/SystemCalls.h"

#include <windows.h>

#include <cstring>

namespace Talvor::Platform
{
namespace
{

class OpenClipboardScope
{
public:
    OpenClipboardScope() : open_(OpenClipboard(nullptr) != FALSE) {}
    ~OpenClipboardScope()
    {
        if (open_)
            CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

    bool IsOpen() const { return open_; }

private:
    bool open_;
};

} // namespace

bool System::WriteClipboardText(std::string_view text)
{
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen() || !EmptyClipboard())
        return false;
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!memory)
        return false;
    void* target = GlobalLock(memory);
    if (!target)
    {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(target, text.data(), text.size());
    static_cast<char*>(target)[text.size()] = '\0';
    GlobalUnlock(memory);
    // On success the clipboard owns the memory.
    if (!SetClipboardData(CF_TEXT, memory))
    {
        GlobalFree(memory);
        return false;
    }
    return true;
}

bool System::ReadClipboardText(std::string& text)
{
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen())
        return false;
    const HANDLE memory = GetClipboardData(CF_TEXT);
    if (!memory)
        return false;
    const char* source = static_cast<const char*>(GlobalLock(memory));
    if (!source)
        return false;
    // The block may be larger than the text: the text ends at its terminator or at the block's end.
    const SIZE_T size = GlobalSize(memory);
    text.assign(source, strnlen(source, size));
    GlobalUnlock(memory);
    return true;
}

void System::ClearClipboard()
{
    OpenClipboardScope clipboard;
    if (clipboard.IsOpen())
        EmptyClipboard();
}

} // namespace Talvor::Platform
