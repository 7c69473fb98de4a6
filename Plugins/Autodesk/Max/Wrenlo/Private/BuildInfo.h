#pragma once
// The values a build stamps into the window title, the log file's first line and saved scenes.

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

inline constexpr char ProductVersion[] = "0.1.3.34414";
inline constexpr char BuildLabel[] = "0.1.3.34414 Release";
inline constexpr wchar_t LogFileName[] = L"Wrenlo3dsMax2025.log";
// A log file of this size or more starts afresh at the next start of the host.
inline constexpr unsigned long long MaxAppendedLogFileSize = 1000000;
// The plug-in's description in its string table.
inline constexpr unsigned DescriptionStringId = 1;

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
