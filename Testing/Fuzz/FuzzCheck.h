#pragma once
// What every fuzz target shares: a check that stops the run with the input saved when a property fails,
// the reading of 16-bit text units from the input, and a scratch folder for the targets that read files.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run at a broken property; libFuzzer then writes the input that broke it as a crash file.
#define TALVOR_FUZZ_CHECK(condition)                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
        {                                                                                                              \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace Talvor::Fuzz
{

// Wide text of 16-bit units (the form the wide functions hold), two input bytes a unit.
inline std::wstring ConsumeUtf16(FuzzedDataProvider& input, std::size_t maxUnits)
{
    std::wstring text;
    while (text.size() < maxUnits && input.remaining_bytes() >= 2)
        text.push_back(static_cast<wchar_t>(input.ConsumeIntegral<std::uint16_t>()));
    return text;
}

// Each byte as the unit of the same value, so that a narrow and a wide function see the same text.
inline std::wstring WidenBytes(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

// Makes a new folder under /tmp whose name starts with prefix, and returns its path; stops the run when
// none can be made.
inline std::string MakeScratchFolder(const std::string& prefix)
{
    std::string pattern = "/tmp/" + prefix + ".XXXXXX";
    TALVOR_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    return pattern;
}

} // namespace Talvor::Fuzz
