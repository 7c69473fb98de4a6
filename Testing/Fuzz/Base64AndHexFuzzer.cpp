// Base64 and hexadecimal decoding against plain reference decoders, and both encodings round trip.
#include "NativeTools/StringTools.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <string>
#include <vector>

namespace
{

// The place of a character in the Base64 alphabet, 0 to 63: 'B' gives 1, 'a' 26, '0' 52. Anything
// else gives -1, the padding sign '=' included.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Groups of four alphabet characters give three bytes; a last group of two or three gives one or two.
std::string ReferenceBase64(std::string_view text)
{
    std::string digits;
    // Padding, line breaks and other foreign characters are skipped and do not end the text, so
    // digits after a '=' still join the current group.
    for (const char c : text)
        if (Base64Value(c) >= 0)
            digits.push_back(c);
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 4)
    {
        const std::size_t n = std::min<std::size_t>(4, digits.size() - i);
        std::uint32_t group = 0;
        // Missing digits count as zero bits, which keeps the first byte at bit 16 in a short group
        // too.
        for (std::size_t j = 0; j < 4; ++j)
            group = (group << 6) | static_cast<std::uint32_t>(j < n ? Base64Value(digits[i + j]) : 0);
        // A group of n digits gives n - 1 bytes: "TWE" makes 0x4D6100 and yields 0x4D and 0x61. A
        // single left-over digit yields nothing.
        for (std::size_t j = 0; j + 1 < n; ++j)
            bytes.push_back(static_cast<char>((group >> (16 - 8 * j)) & 0xFF));
    }
    return bytes;
}

bool IsAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Pairs of digits with anything but letters and digits between the pairs; anything else is no hex text.
std::string ReferenceHex(std::string_view text)
{
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size())
    {
        if (!IsAlphanumeric(text[i]))
        {
            ++i;
            continue;
        }
        // A digit without a partner voids the whole text, including the pairs already read: "4A4"
        // gives an empty result. The test also keeps text[i + 1] in range.
        if (i + 1 == text.size())
            return {};
        const int high = Talvor::HexDigitValue(text[i]);
        const int low = Talvor::HexDigitValue(text[i + 1]);
        // Catches a separator inside a pair, as in "4 A", and letters past F, as in "4G".
        if (high < 0 || low < 0)
            return {};
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto groupSize = input.ConsumeIntegralInRange<std::uint32_t>(0, 8);
    const char separator = input.ConsumeIntegral<char>();
    const auto bytesPerLine = input.ConsumeIntegralInRange<std::uint32_t>(0, 40);
    const auto capacity = input.ConsumeIntegralInRange<std::int32_t>(0, 64);
    const std::string text = input.ConsumeRemainingBytesAsString();

    std::string decoded;
    Talvor::FromBase64(text, decoded);
    const std::string expected = ReferenceBase64(text);
    TALVOR_FUZZ_CHECK(decoded == expected);

    std::vector<char> buffer(static_cast<std::size_t>(capacity));
    // A result that does not fit is reported as capacity + 1 with the buffer filled: 5 bytes into
    // a capacity of 3 return 4 and leave the first 3.
    const std::int32_t written = Talvor::FromBase64ToBuffer(text, buffer.data(), capacity);
    if (expected.size() <= static_cast<std::size_t>(capacity))
        TALVOR_FUZZ_CHECK(written == static_cast<std::int32_t>(expected.size()));
    else
        TALVOR_FUZZ_CHECK(written == capacity + 1);
    // The smaller of the two drops that extra one, so the comparison never reads past the buffer.
    TALVOR_FUZZ_CHECK(std::string(buffer.data(), static_cast<std::size_t>(std::min(written, capacity))) ==
                      expected.substr(0, static_cast<std::size_t>(capacity)));

    std::string roundTrip;
    // The text can hold any byte, NUL included, so its length is passed along.
    Talvor::FromBase64(Talvor::ToBase64(text.data(), static_cast<std::uint32_t>(text.size())), roundTrip);
    TALVOR_FUZZ_CHECK(roundTrip == text);

    TALVOR_FUZZ_CHECK(Talvor::FromHexString(text) == ReferenceHex(text));
    // A separator that is itself a letter or digit would be read as a digit.
    const char safeSeparator = IsAlphanumeric(separator) ? ' ' : separator;
    const std::string hex = Talvor::ToHexString(text.data(), static_cast<std::uint32_t>(text.size()), groupSize,
                                                safeSeparator, bytesPerLine);
    TALVOR_FUZZ_CHECK(Talvor::FromHexString(hex) == text);
    return 0;
}
