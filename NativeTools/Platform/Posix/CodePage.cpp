// The ANSI code page of the POSIX build is UTF-8, converted the way Windows converts its UTF-8 code page.
#include "NativeTools/Platform/CodePage.h"

#include "NativeTools/Platform/Utf8.h"

namespace Talvor::Platform
{

void AppendAnsiAsWide(std::string_view text, std::wstring& result)
{
    AppendUtf8AsWide(text, result);
}

void AppendWideAsAnsi(std::wstring_view text, std::string& result)
{
    AppendWideAsUtf8(text, result);
}

} // namespace Talvor::Platform
