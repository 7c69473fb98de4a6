/*
 * Converts text to and from bytes, numbers and lines, with shared helpers behind the public
 * functions. Base64 decoding pushes bytes into a callback, so one loop serves both a string and a
 * fixed buffer. Number parsing gives a three-way result that the public forms turn into an
 * exception or a bool. Formatting reruns a chosen formatter in larger buffers and judges by the
 * last character whether the text fitted, so it relies on a formatter that leaves a cut text
 * unterminated.
 */
#include "NativeTools/StringTools.h"

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/TextConversions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace Talvor
{
namespace
{
// A character's position is its 6-bit value. The decoding table is built from this same array, so
// the two directions cannot disagree.
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of a Base64 character, or -1 for characters that decoding skips.
constexpr std::array<signed char, 256> MakeBase64Values()
{
    std::array<signed char, 256> values{};
    // Zero cannot mark an unused entry, because it is the value of 'A'.
    for (auto& value : values)
        value = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(Base64Alphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr std::array<signed char, 256> Base64Values = MakeBase64Values();

// Feeds the 6-bit values of text into an accumulator and hands each completed byte to emit, which gives
// false to stop.
template <typename Emit>
void DecodeBase64(std::string_view text, Emit&& emit)
{
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (const char character : text)
    {
        const int value = Base64Values[static_cast<unsigned char>(character)];
        if (value < 0)
            continue;
        // For "TW" the values 19 and 22 give 1238 with 12 bits held; shifting right by 4 yields
        // 77, the byte 'M', and 4 bits wait for the next character. Bits already emitted stay
        // above the waiting ones until the mask or the unsigned shift drops them. Fewer than 8
        // bits left at the end of the text are discarded.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            if (!emit(static_cast<char>((accumulator >> bits) & 0xFF)))
                return;
        }
    }
}

bool IsAsciiAlphanumeric(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
           (character >= 'A' && character <= 'Z');
}

// The runtime's reading of a number: value and whether anything was read; errno tells a range error.
template <typename T, typename Parse>
bool ParseNumber(std::string_view text, Parse parse, T& value)
{
    // The C parsers read up to a terminator, which a string_view does not promise, so they get a
    // terminated copy. The end pointer refers to that copy and must be compared while it is alive.
    const UniquePtr<char const> terminated = MakeNullTerminated(text);
    char* end = nullptr;
    // A successful parse does not reset errno, so an older ERANGE would otherwise be taken for
    // this call's. Callers test errno right after this function returns.
    errno = 0;
    value = parse(terminated.Get(), &end);
    return end != terminated.Get();
}

// Keeps the two kinds of failure apart for the throwing functions; the bool functions fold both
// into false.
enum class ParseResult
{
    Ok,
    Invalid,
    OutOfRange,
};

ParseResult ParseInt(std::string_view text, int& result)
{
    long long value = 0;
    if (!ParseNumber(
            text, [](const char* s, char** end) { return std::strtoll(s, end, 10); }, value))
        return ParseResult::Invalid;
    // long is 64 bits here; the int form must see the 32-bit range of the Windows long.
    if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return ParseResult::OutOfRange;
    result = static_cast<int>(value);
    return ParseResult::Ok;
}

ParseResult ParseInt64(std::string_view text, std::int64_t& result)
{
    long long value = 0;
    if (!ParseNumber(
            text, [](const char* s, char** end) { return std::strtoll(s, end, 10); }, value))
        return ParseResult::Invalid;
    if (errno == ERANGE)
        return ParseResult::OutOfRange;
    result = static_cast<std::int64_t>(value);
    return ParseResult::Ok;
}

ParseResult ParseDouble(std::string_view text, double& result)
{
    double value = 0;
    if (!ParseNumber(
            text, [](const char* s, char** end) { return std::strtod(s, end); }, value))
        return ParseResult::Invalid;
    // Besides values that are too large, a runtime may report ERANGE for ones too small to
    // represent normally; those count as out of range as well.
    if (errno == ERANGE)
        return ParseResult::OutOfRange;
    result = value;
    return ParseResult::Ok;
}

void ThrowOnFailure(ParseResult parsed, const char* invalidText, const char* rangeText)
{
    if (parsed == ParseResult::Invalid)
        throw std::invalid_argument(invalidText);
    if (parsed == ParseResult::OutOfRange)
        throw std::out_of_range(rangeText);
}

// The capacities tried are 256, 512 and so on up to 16384. At 8192 the doubled size still equals
// the limit and is tried; at 16384 it exceeds the limit and the loop ends with the cut text.
constexpr std::size_t FirstFormatCapacity = 256;
constexpr std::size_t LastFormatCapacity = 16384;

template <typename C, typename Formatter>
std::basic_string<C> FormatIntoGrowingBuffer(Formatter formatter, const C* format, va_list arguments)
{
    std::size_t capacity = FirstFormatCapacity;
    std::unique_ptr<C[]> buffer;
    for (;;)
    {
        // Frees the previous buffer before the larger one is allocated, so the two never exist
        // together.
        buffer.reset();
        // The extra element terminates a text that fills all capacity characters.
        buffer = std::make_unique<C[]>(capacity + 1);
        buffer[capacity] = C();
        // This element tells whether the text fitted: up to 255 characters leave it zero at
        // capacity 256, while 256 or more overwrite it and cause another pass. The formatter's
        // return value is not used. A formatter that terminates a cut text, as plain vsnprintf
        // does, would put a zero here and end the loop too early.
        buffer[capacity - 1] = C();
        va_list copy;
        // A formatter uses up the va_list it is given, so each pass needs its own copy.
        va_copy(copy, arguments);
        formatter(buffer.get(), capacity, format, copy);
        va_end(copy);
        if (buffer[capacity - 1] == C() || capacity * 2 > LastFormatCapacity)
            break;
        capacity *= 2;
    }
    return std::basic_string<C>(buffer.get());
}

// The input "a\r\nb\r" gives "a" and "b\r". A final '\n' adds no empty line, because the next
// getline reads nothing and fails.
template <typename C>
void ReadLinesImpl(std::basic_istream<C>& stream, std::vector<std::basic_string<C>>& lines)
{
    std::basic_string<C> line;
    while (std::getline(stream, line))
    {
        // Only a line that ended at a '\n' has a line end to take a '\r' from; eof tells the last,
        // unterminated line apart.
        if (!stream.eof() && !line.empty() && line.back() == C('\r'))
            line.pop_back();
        lines.push_back(line);
    }
}

template <typename C>
std::basic_string<C> ReadAllTextImpl(std::basic_istream<C>& stream, const C* lineEnd)
{
    std::vector<std::basic_string<C>> lines;
    ReadLinesImpl(stream, lines);
    std::basic_string<C> text;
    for (const auto& line : lines)
    {
        text += line;
        text += lineEnd;
    }
    return text;
}

template <typename C>
void WriteLinesImpl(std::basic_ostream<C>& stream, const std::vector<std::basic_string<C>>& lines)
{
    if (!stream)
        return;
    for (const auto& line : lines)
    {
        // The flush lets the check below notice a failed write at this line instead of some lines
        // later.
        stream << line << std::endl;
        if (!stream)
            return;
    }
}
} // namespace

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    // toupper is defined only for EOF and values of unsigned char, so a negative char must be
    // converted first; ToLower does the same.
    for (char& character : result)
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    return result;
}

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& character : result)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return result;
}

bool IsAllZero(std::string_view bytes)
{
    std::size_t i = 0;
    // Compares four bytes at a time and leaves up to three for the second loop: 10 bytes are two
    // words and two single bytes. The memcpy avoids a misaligned read, since the view may start at
    // any address.
    for (; i + 4 <= bytes.size(); i += 4)
    {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + i, 4);
        if (word != 0)
            return false;
    }
    for (; i < bytes.size(); ++i)
    {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

std::string ToBase64(const void* data, std::uint32_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Every started group of three bytes takes four characters: 3 bytes give 4, 4 bytes give 8,
    // none give 0. The count is widened before the addition so that a value near 2^32 does not
    // wrap.
    std::string result((static_cast<std::size_t>(count) + 2) / 3 * 4, '\0');
    char* out = result.data();
    std::uint32_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        // The bytes of "Man" form 0x4D616E, which is read from the top in 6-bit steps as "TWFu".
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *out++ = Base64Alphabet[(group >> 18) & 0x3F];
        *out++ = Base64Alphabet[(group >> 12) & 0x3F];
        *out++ = Base64Alphabet[(group >> 6) & 0x3F];
        *out++ = Base64Alphabet[group & 0x3F];
    }
    if (count - i == 2)
    {
        // Two remaining bytes are 16 bits, so the third character carries 4 of them above two zero
        // bits: "Ma" gives "TWE=".
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8);
        *out++ = Base64Alphabet[(group >> 18) & 0x3F];
        *out++ = Base64Alphabet[(group >> 12) & 0x3F];
        *out++ = Base64Alphabet[(group >> 6) & 0x3F];
        *out++ = '=';
    }
    else if (count - i == 1)
    {
        // One remaining byte fills the first character and the top 2 bits of the second: "M" gives
        // "TQ==".
        const std::uint32_t group = bytes[i] << 16;
        *out++ = Base64Alphabet[(group >> 18) & 0x3F];
        *out++ = Base64Alphabet[(group >> 12) & 0x3F];
        *out++ = '=';
        *out++ = '=';
    }
    TALVOR_ASSERT(out == result.data() + result.size());
    return result;
}

void FromBase64(std::string_view text, std::string& decodedData)
{
    // This is the most the text can yield, at 6 bits a character. Padding and skipped characters
    // make the real size smaller: "TQ==" reserves 3 bytes and produces 1, so the string is cut at
    // the end.
    decodedData.resize(text.size() * 3 / 4);
    std::size_t size = 0;
    DecodeBase64(text,
                 [&](char byte)
                 {
                     if (size < decodedData.size())
                         decodedData[size] = byte;
                     // Counts even a byte that was not stored, so the assertion below would reveal
                     // a wrong size estimate.
                     ++size;
                     return true;
                 });
    TALVOR_ASSERT(size <= decodedData.size());
    decodedData.resize(std::min(size, decodedData.size()));
}

std::int32_t FromBase64ToBuffer(std::string_view text, void* buffer, std::int32_t capacity)
{
    auto* bytes = static_cast<char*>(buffer);
    std::int32_t count = 0;
    DecodeBase64(text,
                 [&](char byte)
                 {
                     // Counting comes before the test, which is what makes an overflow show as
                     // capacity + 1. With capacity 2, "TWFu" stores 'M' and 'a', then the third
                     // byte raises count to 3 and stops the decoding.
                     if (++count > capacity)
                         return false;
                     bytes[count - 1] = byte;
                     return true;
                 });
    return count;
}

int HexDigitValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

std::string ToHexString(const void* data, std::uint32_t count, std::uint32_t groupSize, char separator,
                        std::uint32_t bytesPerLine)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    const bool grouping = groupSize != 0 && separator != 0;
    // An estimate that spares reallocations: a place where a group and a line end together is
    // counted twice though it gets one break.
    std::size_t reserved = static_cast<std::size_t>(count) * 2;
    if (grouping)
        reserved += count / groupSize;
    if (bytesPerLine != 0)
        reserved += count / bytesPerLine;
    std::string result;
    result.reserve(reserved);
    // Both counters give the position of the byte being written, starting at 1. A break sets them
    // to 0 and the increments at the end of the loop bring them back to 1.
    std::uint32_t lineCounter = 1;
    std::uint32_t groupCounter = 1;
    bool endsWithBreak = false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        result.push_back(Digits[bytes[i] >> 4]);
        result.push_back(Digits[bytes[i] & 0xF]);
        endsWithBreak = true;
        // The line feed takes precedence over the separator and restarts the group too. With
        // groups of 2, lines of 3 and '-', the bytes 01 02 03 04 give "0102-03", a line feed and
        // "04".
        if (bytesPerLine != 0 && lineCounter == bytesPerLine)
        {
            result.push_back('\n');
            lineCounter = 0;
            groupCounter = 0;
        }
        else if (grouping && groupCounter == groupSize)
        {
            result.push_back(separator);
            groupCounter = 0;
        }
        else
        {
            endsWithBreak = false;
        }
        ++lineCounter;
        ++groupCounter;
    }
    // Only a break after the last byte is dropped; a digit equal to the separator stays.
    if (endsWithBreak)
        result.pop_back();
    return result;
}

std::string FromHexString(std::string_view text)
{
    std::string result;
    result.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (!IsAsciiAlphanumeric(text[i]))
            continue;
        // A pair must be adjacent: "DE-AD" gives two bytes, but "D-EAD" fails at its first digit.
        // A "0x" prefix fails at the value check below, since 'x' is a letter but no digit.
        // Callers cannot tell malformed input from input without digits, as both give the empty
        // string.
        if (i + 1 >= text.size() || !IsAsciiAlphanumeric(text[i + 1]))
            return {};
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return {};
        result.push_back(static_cast<char>((high << 4) | low));
        // Steps over the low digit; the loop's own increment steps over the high one.
        ++i;
    }
    return result;
}

int StringToInt(std::string_view text)
{
    int value = 0;
    ThrowOnFailure(ParseInt(text, value), "invalid StringToInt argument", "StringToInt argument out of range");
    return value;
}

std::int64_t StringToInt64(std::string_view text)
{
    std::int64_t value = 0;
    ThrowOnFailure(ParseInt64(text, value), "invalid StringToInt64 argument", "StringToInt64 argument out of range");
    return value;
}

double StringToDouble(std::string_view text)
{
    double value = 0;
    ThrowOnFailure(ParseDouble(text, value), "invalid StringToDouble argument", "StringToDouble argument out of range");
    return value;
}

bool StringToInt(std::string_view text, int& result)
{
    return ParseInt(text, result) == ParseResult::Ok;
}

bool StringToInt64(std::string_view text, std::int64_t& result)
{
    return ParseInt64(text, result) == ParseResult::Ok;
}

bool StringToDouble(std::string_view text, double& result)
{
    return ParseDouble(text, result) == ParseResult::Ok;
}

std::pair<std::string, int> SplitTrailingNumber(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9')
        --end;
    // An empty tail must not reach StringToInt, which would throw for it. A sign is not a digit
    // and stays with the text, so "A-12" gives "A-" and 12.
    const int number = end < text.size() ? StringToInt(text.substr(end)) : 0;
    return {std::string(text.substr(0, end)), number};
}

int FormatBounded(char* buffer, std::size_t capacity, const char* format, va_list arguments)
{
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(buffer, capacity, format, copy);
    va_end(copy);
    if (length < 0)
        return -1;
    // Here the text and its terminator both fit. With capacity 4, "abc" gives 3 on this path;
    // "abcd" goes on to fill the buffer unterminated and gives 4, and "abcde" leaves "abcd" and
    // gives -1.
    if (static_cast<std::size_t>(length) < capacity)
        return length;
    // vsnprintf terminates a cut text; _vsnprintf fills the buffer instead.
    std::string full(static_cast<std::size_t>(length) + 1, '\0');
    va_copy(copy, arguments);
    std::vsnprintf(full.data(), full.size(), format, copy);
    va_end(copy);
    std::memcpy(buffer, full.data(), capacity);
    return static_cast<std::size_t>(length) == capacity ? length : -1;
}

int FormatBoundedWide(wchar_t* buffer, std::size_t capacity, const wchar_t* format, va_list arguments)
{
    // The C library's vswprintf tells neither the length of a text that does not fit nor its start, so a cut
    // text is formatted again into buffers that grow until it fits; a runtime that gives the full length of a
    // cut text (as MinGW's does, like snprintf) is asked once more with room for it.
    constexpr std::size_t maxLength = std::size_t(1) << 24;
    std::unique_ptr<wchar_t[]> full;
    wchar_t* target = buffer;
    std::size_t targetCapacity = capacity;
    for (;;)
    {
        va_list copy;
        va_copy(copy, arguments);
        // Cleared so that an EILSEQ left by an earlier call is not mistaken for a failure of this
        // one.
        errno = 0;
        const int length = targetCapacity == 0 ? -1 : std::vswprintf(target, targetCapacity, format, copy);
        va_end(copy);
        if (length >= 0 && static_cast<std::size_t>(length) < targetCapacity)
        {
            if (target == buffer)
                return length;
            // Both ways of enlarging the buffer give it at least capacity + 1 characters, so this
            // copy stays inside it.
            std::memcpy(buffer, target, capacity * sizeof(wchar_t));
            return static_cast<std::size_t>(length) == capacity ? length : -1;
        }
        if (length >= 0 && static_cast<std::size_t>(length) < maxLength)
        {
            targetCapacity = static_cast<std::size_t>(length) + 1;
            full = std::make_unique<wchar_t[]>(targetCapacity);
            target = full.get();
            continue;
        }
        // A character that cannot be converted fails at any size, so growing stops at once. For
        // other failures the limit of 2^24 characters ends the loop, as a -1 alone does not tell a
        // short buffer from a lasting error.
        if (errno == EILSEQ || targetCapacity >= maxLength || length >= 0)
        {
            // The first zero makes the result read as empty. The last one keeps
            // FormatIntoGrowingBuffer from taking the failure for a full buffer and trying larger
            // ones.
            if (capacity != 0)
                buffer[0] = buffer[capacity - 1] = L'\0';
            return -1;
        }
        // Doubling gets nowhere from 0, so a capacity of 0 starts with one character.
        targetCapacity = std::max<std::size_t>(targetCapacity * 2, capacity + 1);
        full = std::make_unique<wchar_t[]>(targetCapacity);
        target = full.get();
    }
}

std::string FormatText(TextFormatter formatter, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatIntoGrowingBuffer<char>(formatter, format, arguments);
    va_end(arguments);
    return text;
}

std::wstring FormatTextWide(TextFormatterWide formatter, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = FormatIntoGrowingBuffer<wchar_t>(formatter, format, arguments);
    va_end(arguments);
    return text;
}

std::istream& GetLine(std::istream& stream, std::string& line)
{
    line.clear();
    // The true argument keeps leading white space, which belongs to the line. On a stream already
    // at its end the sentry sets the fail state, which ends a loop over GetLine after an
    // unterminated last line.
    const std::istream::sentry sentry(stream, true);
    if (!sentry)
        return stream;
    std::streambuf* buffer = stream.rdbuf();
    for (;;)
    {
        const int character = buffer->sbumpc();
        if (character == std::char_traits<char>::eof())
        {
            stream.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
            return stream;
        }
        if (character == '\n')
            return stream;
        if (character == '\r')
        {
            // Peeks before consuming, so that after a lone '\r' the first character of the next
            // line stays in the stream.
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            return stream;
        }
        line.push_back(static_cast<char>(character));
    }
}

void ReadLines(std::istream& stream, std::vector<std::string>& lines)
{
    ReadLinesImpl(stream, lines);
}

void ReadLines(std::wistream& stream, std::vector<std::wstring>& lines)
{
    ReadLinesImpl(stream, lines);
}

std::string ReadAllText(std::istream& stream)
{
    return ReadAllTextImpl(stream, Platform::LineEnd);
}

std::wstring ReadAllText(std::wistream& stream)
{
    return ReadAllTextImpl(stream, Platform::LineEndWide);
}

void WriteLines(std::ostream& stream, const std::vector<std::string>& lines)
{
    WriteLinesImpl(stream, lines);
}

void WriteLines(std::wostream& stream, const std::vector<std::wstring>& lines)
{
    WriteLinesImpl(stream, lines);
}

std::string ReadTextFile(std::string_view path)
{
    std::ifstream file;
    Platform::OpenFileStreamAnsi(file, path, std::ios::in);
    if (!file.is_open())
        return {};
    // The result need not match the file byte for byte: line ends become the platform's and an
    // unterminated last line gains one. An empty file gives the same result as one that cannot be
    // opened.
    return ReadAllText(file);
}

} // namespace Talvor
