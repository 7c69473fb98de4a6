// The platform's line end in text that the libraries write or assemble ("\r\n" on Windows, "\n" here).
#pragma once

namespace Talvor::Platform
{

inline constexpr char LineEnd[] = "\n";
inline constexpr wchar_t LineEndWide[] = L"\n";

} // namespace Talvor::Platform
