/*
 * Trims and replaces text through one template for each job, which the narrow and wide public
 * functions share. Trimming only narrows the view, so its result refers to the caller's characters
 * and must not outlive them. Replacing builds a new string in a single pass over the source.
 */
#include "NativeTools/StringToolsBase.h"

#include "NativeTools/AssertionHandler.h"

namespace Talvor
{
namespace
{
template <typename C>
std::basic_string_view<C> TrimImpl(std::basic_string_view<C> text, std::basic_string_view<C> set)
{
    // An empty set matches nothing and leaves the text as it is.
    while (!text.empty() && set.find(text.back()) != std::basic_string_view<C>::npos)
        text.remove_suffix(1);
    while (!text.empty() && set.find(text.front()) != std::basic_string_view<C>::npos)
        text.remove_prefix(1);
    return text;
}

// Scanning the source equals scanning the result just past each inserted text, without moving the tail
// of the result for every replacement.
template <typename C>
std::basic_string<C> ReplaceAll(std::basic_string_view<C> source, std::basic_string_view<C> from,
                                std::basic_string_view<C> to)
{
    std::basic_string<C> result;
    result.reserve(source.size());
    std::size_t start = 0;
    for (std::size_t found; (found = source.find(from, start)) != std::basic_string_view<C>::npos;
         start = found + from.size())
    {
        result.append(source.substr(start, found - start));
        // Inserted text is not searched again: replacing "a" with "aa" in "aba" gives "aabaa".
        result.append(to);
    }
    result.append(source.substr(start));
    return result;
}
} // namespace

std::string_view Trim(std::string_view text, std::string_view charactersToRemove)
{
    return TrimImpl(text, charactersToRemove);
}

std::wstring_view TrimWide(std::wstring_view text, std::wstring_view charactersToRemove)
{
    return TrimImpl(text, charactersToRemove);
}

std::wstring ReplaceAllImpl(std::wstring_view source, std::wstring_view from, std::wstring_view to)
{
    // An empty search text would be found at every start without moving it forward, and the loop
    // in ReplaceAll would not end.
    TALVOR_REQUIRE_ARGUMENT(!from.empty(), "");
    return ReplaceAll(source, from, to);
}

std::string ReplaceAllImpl(std::string_view source, std::string_view from, std::string_view to)
{
    TALVOR_REQUIRE_ARGUMENT(!from.empty(), "");
    return ReplaceAll(source, from, to);
}

} // namespace Talvor
