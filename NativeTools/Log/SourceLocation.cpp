#include "NativeTools/Log/SourceLocation.h"

#include "NativeTools/PathUtilities.h"
#include "NativeTools/TextConversions.h"

#include <cstring>

namespace Talvor::Log
{

namespace
{
constexpr std::size_t BuildRootLength = 11;

// The absolute-path test looks at three characters at most; ASCII ones are their own wide form, so
// the common case needs no conversion of the whole file name.
bool IsAbsoluteFile(const char* file, std::size_t length)
{
    const std::size_t head = length < 3 ? length : 3;
    bool ascii = true;
    for (std::size_t i = 0; i < head; ++i)
        ascii = ascii && static_cast<unsigned char>(file[i]) < 0x80;
    if (ascii)
    {
        const std::wstring wide(file, file + head);
        return IsAbsolutePath(wide);
    }
    const std::wstring wide = AnsiToWide(std::string_view(file, length < 12 ? length : 12));
    return IsAbsolutePath(wide);
}
} // namespace

SourceLocation::SourceLocation(const char* file, const char* function, std::int32_t line) noexcept
    : displayFile(file), function(function), line(line), isAssertion(false), fullFile(file)
{
    if (file == nullptr)
        return;
    const std::size_t length = std::strlen(file);
    try
    {
        if (length > BuildRootLength && IsAbsoluteFile(file, length))
            displayFile = file + BuildRootLength;
    }
    catch (...)
    {
        // Without memory for the test the file is shown whole.
    }
}

std::string SourceLocation::FormatPrefix(const char* kind) const
{
    if (displayFile == nullptr && function == nullptr)
        return {};
    std::string prefix;
    if (fullFile != nullptr)
        prefix += fullFile;
    prefix += '(';
    prefix += std::to_string(line);
    prefix += "): ";
    prefix += kind != nullptr ? kind : "error";
    prefix += ": ";
    return prefix;
}

} // namespace Talvor::Log
