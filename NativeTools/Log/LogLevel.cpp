/*
 * Maps level numbers to names and back through one table indexed by the level, so the table's
 * order must match the constants in LogLevels.
 */
#include "NativeTools/Log/LogLevel.h"

#include <array>
#include <cctype>

namespace Talvor::Log
{

namespace
{
constexpr std::array<const char*, 7> LevelNames = {"Undefined", "None", "Error", "Warning", "Info", "Verbose", "Debug"};
}

const char* GetLogLevelName(LogLevel level) noexcept
{
    if (level < 0 || level >= static_cast<LogLevel>(LevelNames.size()))
        return LevelNames[0];
    return LevelNames[static_cast<std::size_t>(level)];
}

LogLevel ParseLogLevel(std::string_view text) noexcept
{
    if (text.empty())
        return LogLevels::Undefined;
    for (LogLevel level = LogLevels::None; level <= LogLevels::Debug; ++level)
    {
        const std::string_view name = LevelNames[static_cast<std::size_t>(level)];
        // A longer text cannot be a prefix of the name, and the test keeps name[i] in range below.
        // "warn" fails on None and Error, then matches Warning and gives 3.
        if (text.size() > name.size())
            continue;
        bool matches = true;
        for (std::size_t i = 0; i < text.size() && matches; ++i)
        {
            // std::toupper is undefined for negative char values.
            const auto a = static_cast<unsigned char>(text[i]);
            const auto b = static_cast<unsigned char>(name[i]);
            matches = std::toupper(a) == std::toupper(b);
        }
        if (matches)
            return level;
    }
    return LogLevels::Undefined;
}

} // namespace Talvor::Log
