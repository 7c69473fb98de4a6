// Trimming and replacing on string views. Trim returns a view into its input; nothing is copied.
#pragma once

#include <string>
#include <string_view>

namespace Talvor
{

// Drops trailing, then leading characters that occur in charactersToRemove; an empty set removes nothing.
std::string_view Trim(std::string_view text, std::string_view charactersToRemove);
std::wstring_view TrimWide(std::wstring_view text, std::wstring_view charactersToRemove);

// Replaces every occurrence of from, left to right; inserted text is not searched again.
// An empty from reports a failed check and throws std::invalid_argument.
std::wstring ReplaceAllImpl(std::wstring_view source, std::wstring_view from, std::wstring_view to);
std::string ReplaceAllImpl(std::string_view source, std::string_view from, std::string_view to);

} // namespace Talvor
