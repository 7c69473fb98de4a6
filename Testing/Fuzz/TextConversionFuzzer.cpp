// UTF-8, UTF-16 and code-page conversions: what survives a round trip does, and converting in chunks
// gives what converting the whole text gives.
#include "NativeTools/TextConversions.h"
#include "Testing/Fuzz/FuzzCheck.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto chunk = input.ConsumeIntegralInRange<std::size_t>(1, 16);
    const bool asWide = input.ConsumeBool();

    if (asWide)
    {
        const std::wstring units = Talvor::Fuzz::ConsumeUtf16(input, 4096);
        // Every string of 16-bit units survives the unit-by-unit UTF-8 form.
        TALVOR_FUZZ_CHECK(Talvor::Utf8ToUtf16(Talvor::Utf16ToUtf8(units)) == units);
        const std::string ansi = Talvor::WideToAnsi(units);
        TALVOR_FUZZ_CHECK(Talvor::Detail::WideToAnsiInChunks(units, chunk) == ansi);
        // What the code page holds comes back; the default character stands for what it could not hold.
        const std::wstring back = Talvor::AnsiToWide(ansi);
        TALVOR_FUZZ_CHECK(Talvor::WideToAnsi(back) == ansi);
        TALVOR_FUZZ_CHECK(Talvor::WideToNarrowLatin1(units).size() == units.size());
    }
    else
    {
        const std::string bytes = input.ConsumeRemainingBytesAsString();
        const std::wstring wide = Talvor::AnsiToWide(bytes);
        TALVOR_FUZZ_CHECK(Talvor::Detail::AnsiToWideInChunks(bytes, chunk) == wide);
        // Once converted, the text is well formed and survives a second round.
        TALVOR_FUZZ_CHECK(Talvor::AnsiToWide(Talvor::WideToAnsi(wide)) == wide);
        const std::wstring units = Talvor::Utf8ToUtf16(bytes);
        TALVOR_FUZZ_CHECK(units.size() <= bytes.size());
        for (const wchar_t unit : units)
            TALVOR_FUZZ_CHECK(unit >= 0 && unit <= 0xFFFF);
    }
    return 0;
}
