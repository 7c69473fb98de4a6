// The platform's line end in text that the libraries write or assemble ("\r\n" on Windows, "\n" elsewhere).
#pragma once

namespace Talvor::Platform
{

#if defined(_WIN32)
inline constexpr char LineEnd[] = "\r\n";
inline constexpr wchar_t LineEndWide[] = L"\r\n";
#else
inline constexpr char LineEnd[] = "\n";
inline constexpr wchar_t LineEndWide[] = L"\n";
#endif

} // namespace Talvor::Platform
