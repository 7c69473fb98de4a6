#pragma once
// Level numbers of log records and thresholds: a record passes when its level is at most the threshold.

#include <cstdint>
#include <string_view>

namespace Talvor::Log
{

using LogLevel = std::int32_t;

namespace LogLevels
{
inline constexpr LogLevel Undefined = 0; // no logger has it as threshold
inline constexpr LogLevel None = 1;      // a threshold that passes no record of levels 2 to 6
inline constexpr LogLevel Error = 2;
inline constexpr LogLevel Warning = 3;
inline constexpr LogLevel Info = 4; // default threshold
inline constexpr LogLevel Verbose = 5;
inline constexpr LogLevel Debug = 6;
} // namespace LogLevels

// The static name of a level 0 to 6 ("Undefined" ... "Debug"); levels outside that range give "Undefined".
const char* GetLogLevelName(LogLevel level) noexcept;

// The first of None, Error, Warning, Info, Verbose, Debug whose name begins with the text, compared
// case-insensitively; an empty text or no match gives 0.
LogLevel ParseLogLevel(std::string_view text) noexcept;

} // namespace Talvor::Log
