// Well-formed UTF-8 only, the way Windows converts its UTF-8 code page: characters above U+FFFF as surrogate
// pairs, and U+FFFD for each maximal invalid subsequence and for unpaired surrogates. There is no length limit.
#include "NativeTools/Platform/Utf8.h"

namespace Talvor::Platform
{
namespace
{
// Goes through the same paths as any other character: one wide unit in wide text, the bytes EF BF
// BD in UTF-8.
constexpr wchar_t Replacement = 0xFFFD;

bool InRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// Precondition: code is at most 0x10FFFF and no surrogate, as nothing is checked here;
// AppendWideAsUtf8 sorts those out first. U+20AC takes the three-byte branch: 0xE0 | 0x2, 0x80 |
// 0x02 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(char32_t code, std::string& result)
{
    if (code < 0x80)
    {
        result.push_back(static_cast<char>(code));
    }
    else if (code < 0x800)
    {
        result.push_back(static_cast<char>(0xC0 | (code >> 6)));
        result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        result.push_back(static_cast<char>(0xE0 | (code >> 12)));
        result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        result.push_back(static_cast<char>(0xF0 | (code >> 18)));
        result.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        result.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        result.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}
} // namespace

void AppendUtf8AsWide(std::string_view text, std::wstring& result)
{
    // Enough for the whole text: no sequence gives more units than it has bytes, and the longest,
    // four bytes, gives two.
    result.reserve(result.size() + text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            result.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        int continuations = 0;
        char32_t code = 0;
        // Only the second byte's range depends on the lead byte. Narrowing it here rejects bad
        // codes at that byte, so the finished code needs no check.
        unsigned char secondLow = 0x80;
        unsigned char secondHigh = 0xBF;
        if (InRange(lead, 0xC2, 0xDF))
        {
            continuations = 1;
            code = lead & 0x1F;
        }
        else if (InRange(lead, 0xE0, 0xEF))
        {
            continuations = 2;
            code = lead & 0x0F;
            // After E0 a second byte below A0 would be an overlong form of a code below 0x800;
            // after ED one above 9F would encode a surrogate.
            secondLow = lead == 0xE0 ? 0xA0 : 0x80;
            secondHigh = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (InRange(lead, 0xF0, 0xF4))
        {
            continuations = 3;
            code = lead & 0x07;
            // After F0 a second byte below 90 would encode less than 0x10000; after F4 one above
            // 8F would pass 0x10FFFF.
            secondLow = lead == 0xF0 ? 0x90 : 0x80;
            secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
        {
            // A stray continuation byte, C0, C1 or F5 to FF cannot begin a character, so each is
            // replaced on its own.
            result.push_back(Replacement);
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 0; k < continuations; ++k, ++next)
        {
            const unsigned char low = k == 0 ? secondLow : 0x80;
            const unsigned char high = k == 0 ? secondHigh : 0xBF;
            if (next >= size || !InRange(bytes[next], low, high))
            {
                complete = false;
                break;
            }
            code = (code << 6) | (bytes[next] & 0x3F);
        }
        // The byte that did not fit is not consumed, since it may begin a character itself: E2 82
        // 41 gives one U+FFFD and then 'A'.
        i = next;
        if (!complete)
        {
            result.push_back(Replacement);
        }
        else if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600, whose upper ten bits (0x3D) and lower ten (0x200) give D83D
            // DE00.
            code -= 0x10000;
            result.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            result.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            result.push_back(static_cast<wchar_t>(code));
        }
    }
}

void AppendWideAsUtf8(std::wstring_view text, std::string& result)
{
    result.reserve(result.size() + text.size());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto unit = static_cast<char32_t>(text[i]);
        // A high surrogate at the end of the text or before anything but a low one falls through
        // to the replacement, and the unit after it is read afresh.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            const char32_t low = static_cast<char32_t>(text[++i]);
            AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), result);
        }
        else if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF)
        {
            AppendUtf8(Replacement, result);
        }
        else
        {
            // Where wchar_t has 32 bits, a unit above U+FFFF is a whole character and arrives here
            // unpaired.
            AppendUtf8(unit, result);
        }
    }
}

std::wstring Utf8AsWide(std::string_view text)
{
    std::wstring result;
    AppendUtf8AsWide(text, result);
    return result;
}

std::string WideAsUtf8(std::wstring_view text)
{
    std::string result;
    AppendWideAsUtf8(text, result);
    return result;
}

} // namespace Talvor::Platform
