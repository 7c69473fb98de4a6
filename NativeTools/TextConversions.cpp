/*
 * Converts text unit by unit between UTF-16 and UTF-8, and through the platform's code page
 * functions for ANSI text. Long ANSI input is cut into chunks by ChunkEnd, converted piece by
 * piece and appended to one result, so a cut must not fall inside a character. Terminated text
 * comes back as a UniquePtr whose deleter says who owns it: null for borrowed text, the shared
 * heap deleter for a copy. Copies into task memory are raw pointers that the receiver frees.
 */
#include "NativeTools/TextConversions.h"

#include "NativeTools/Platform/CodePage.h"
#include "NativeTools/Platform/TaskMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Talvor
{
namespace
{
// The array form of delete matches the new C[] in CopyTerminated.
template <typename C>
void FreeHeapText(C const* text)
{
    delete[] text;
}

template <typename C>
const UniquePtrDeleter<C const>& GetHeapDeleter()
{
    // One deleter for each character type. Results keep its address, so it has to be static.
    static const UniquePtrDeleter<C const> deleter(&FreeHeapText<C>);
    return deleter;
}

template <typename C>
UniquePtr<C const> CopyTerminated(std::basic_string_view<C> text)
{
    static const C emptyText[1] = {};
    // Handled first, so no memory is allocated and the possibly null data pointer of an empty view
    // is not used.
    if (text.empty())
        return UniquePtr<C const>(emptyText, nullptr);
    C* copy = new C[text.size() + 1];
    std::memcpy(copy, text.data(), text.size() * sizeof(C));
    copy[text.size()] = C();
    return UniquePtr<C const>(copy, &GetHeapDeleter<C>());
}

template <typename C>
C* CopyToTaskMemoryImpl(std::basic_string_view<C> text)
{
    // The bounded copy of the Windows runtime takes a signed 32-bit count; a larger one gives an empty text.
    constexpr std::size_t maxCount = std::numeric_limits<std::int32_t>::max();
    // Leaves room for the terminator: 2,147,483,646 characters still fit, one more gives an empty
    // text.
    const bool fits = text.size() < maxCount;
    const std::size_t count = fits ? text.size() + 1 : 1;
    auto* memory = static_cast<C*>(Platform::AllocateTaskMemory(count * sizeof(C)));
    if (memory == nullptr)
        return nullptr;
    // Without a NUL, find gives npos and min turns it into the full size. For a, NUL, b the memory
    // has room for four characters, but only one is copied before the terminator.
    const std::size_t copied = fits ? std::min(text.find(C()), text.size()) : 0;
    std::memcpy(memory, text.data(), copied * sizeof(C));
    memory[copied] = C();
    return memory;
}

// Where a chunk of about maxChunk characters ends without splitting a character: before the UTF-8 lead
// byte, or before the surrogate pair, that would be cut; past the character when it alone is longer.
bool IsContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Needs start inside the text and maxChunk of at least 1; the result is then past start, so the
// callers' loops advance. Take the bytes 61 E2 82 AC 62 with maxChunk 2: from 0 the limit falls on
// 82, so the cut moves back to 1. From 1 there is no earlier cut, so the chunk runs on to 4 and
// holds all three bytes.
std::size_t ChunkEnd(std::string_view text, std::size_t start, std::size_t maxChunk)
{
    const std::size_t limit = start + maxChunk;
    if (limit >= text.size())
        return text.size();
    std::size_t end = limit;
    // Three steps back are enough, since a UTF-8 character has at most three continuation bytes.
    for (int back = 0; back < 3 && end > start && IsContinuationByte(text[end]); ++back)
        --end;
    if (end > start && !IsContinuationByte(text[end]))
        return end;
    if (end > start)
        return limit; // a run of stray continuation bytes: any cut gives the same replacements
    // Reached when the character begins at start and is longer than maxChunk: take it whole, up to
    // four bytes.
    end = limit;
    while (end < text.size() && end < start + 4 && IsContinuationByte(text[end]))
        ++end;
    return end;
}

bool IsLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::size_t ChunkEnd(std::wstring_view text, std::size_t start, std::size_t maxChunk)
{
    const std::size_t end = start + maxChunk;
    if (end >= text.size())
        return text.size();
    // Only a pair is a character of two units; an unpaired high surrogate may end a chunk.
    if (!IsHighSurrogate(text[end - 1]) || !IsLowSurrogate(text[end]))
        return end;
    // Cuts before the pair, unless the pair begins the chunk. Then both units are taken, one more
    // than maxChunk, or the loop would not advance.
    return end - 1 > start ? end - 1 : end + 1;
}
} // namespace

namespace Detail
{
std::wstring AnsiToWideInChunks(std::string_view text, std::size_t maxChunk)
{
    std::wstring result;
    for (std::size_t start = 0; start < text.size();)
    {
        // The end of one chunk is the start of the next, so no character is lost or converted
        // twice.
        const std::size_t end = ChunkEnd(text, start, maxChunk);
        Platform::AppendAnsiAsWide(text.substr(start, end - start), result);
        start = end;
    }
    return result;
}

std::string WideToAnsiInChunks(std::wstring_view text, std::size_t maxChunk)
{
    std::string result;
    for (std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = ChunkEnd(text, start, maxChunk);
        Platform::AppendWideAsAnsi(text.substr(start, end - start), result);
        start = end;
    }
    return result;
}
} // namespace Detail

std::string Utf16ToUtf8(std::wstring_view text)
{
    std::string result;
    // Only a first guess; units of three bytes can make the string grow.
    result.reserve(text.size() * 2);
    for (const wchar_t character : text)
    {
        // Keeps 16 bits where wchar_t is wider, so a value of 0x1F600 is encoded as 0xF600.
        const auto unit = static_cast<std::uint32_t>(character) & 0xFFFF;
        if (unit < 0x80)
        {
            result.push_back(static_cast<char>(unit));
        }
        else if (unit < 0x800)
        {
            // 0xE9 gives C3 from its upper bits (3) and A9 from its lower six (0x29).
            result.push_back(static_cast<char>(0xC0 | (unit >> 6)));
            result.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
        else
        {
            result.push_back(static_cast<char>(0xE0 | (unit >> 12)));
            result.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
        }
    }
    return result;
}

std::wstring Utf8ToUtf16(std::string_view text)
{
    std::wstring result;
    // Enough for any input, since each unit uses up at least one byte.
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned b = bytes[i];
        // The length checks come before the branches below, which can then read one or two further
        // bytes without testing the size again.
        if (b <= 0xC0 || (b <= 0xDF && i + 1 >= size) || (b >= 0xE0 && i + 2 >= size))
        {
            // ASCII, a stray continuation byte, or a sequence cut short by the end of the input.
            result.push_back(static_cast<wchar_t>(b));
            ++i;
        }
        else if (b <= 0xDF)
        {
            result.push_back(static_cast<wchar_t>(((b & 0x3F) << 6) | (bytes[i + 1] & 0x3F)));
            i += 2;
        }
        else
        {
            // The marker bits of the lead byte land above bit 15 and are masked off below: E2 82
            // AC gives 0xE20AC, then 0x20AC.
            const unsigned unit = (b << 12) | ((bytes[i + 1] & 0x3Fu) << 6) | (bytes[i + 2] & 0x3Fu);
            result.push_back(static_cast<wchar_t>(unit & 0xFFFF));
            i += 3;
        }
    }
    return result;
}

std::wstring AnsiToWide(std::string_view text)
{
    return Detail::AnsiToWideInChunks(text, Platform::MaxCodePageChunk);
}

std::string WideToAnsi(std::wstring_view text)
{
    return Detail::WideToAnsiInChunks(text, Platform::MaxCodePageChunk);
}

std::string WideToNarrowLatin1(std::wstring_view text)
{
    std::string result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Unsigned, so a negative wchar_t counts as large and gives 255 too.
        const auto unit = static_cast<std::uint32_t>(text[i]);
        result[i] = static_cast<char>(unit < 256 ? unit : 255);
    }
    return result;
}

UniquePtr<char const> MakeNullTerminated(std::string_view text)
{
    return CopyTerminated(text);
}

UniquePtr<char const> MakeNullTerminated(const std::string& text)
{
    // The null deleter marks the text as borrowed; the caller's string must outlive the result.
    return UniquePtr<char const>(text.c_str(), nullptr);
}

UniquePtr<char const> MakeNullTerminated(std::string&& text)
{
    // A temporary may end before the result is used: copy it.
    return CopyTerminated(std::string_view(text));
}

UniquePtr<char const> MakeNullTerminated(const char* text)
{
    // A null pointer gives the static empty text, so the result can always be read.
    return text != nullptr ? UniquePtr<char const>(text, nullptr) : CopyTerminated(std::string_view());
}

UniquePtr<wchar_t const> MakeNullTerminatedWide(std::wstring_view text)
{
    return CopyTerminated(text);
}

UniquePtr<wchar_t const> MakeNullTerminatedWide(const std::wstring& text)
{
    return UniquePtr<wchar_t const>(text.c_str(), nullptr);
}

UniquePtr<wchar_t const> MakeNullTerminatedWide(std::wstring&& text)
{
    // The view selects the copying path, as the temporary's characters end with it.
    return CopyTerminated(std::wstring_view(text));
}

UniquePtr<wchar_t const> MakeNullTerminatedWide(const wchar_t* text)
{
    return text != nullptr ? UniquePtr<wchar_t const>(text, nullptr) : CopyTerminated(std::wstring_view());
}

char* CopyToTaskMemory(std::string_view text)
{
    return CopyToTaskMemoryImpl(text);
}

wchar_t* CopyToTaskMemoryWide(std::wstring_view text)
{
    return CopyToTaskMemoryImpl(text);
}

void FreeTaskMemory(void* memory)
{
    // Memory from the task allocator must go back to it, not to delete[].
    Platform::FreeTaskMemory(memory);
}

} // namespace Talvor
