// What tests need to tell the platforms apart: a skip for checks of the POSIX build's own choices (links, file
// modes, FIFOs, the shell, the XDG folders) that have no Windows counterpart, and the bytes that the ANSI code
// page of each build gives, so that one test checks a conversion on both.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#if defined(_WIN32)
// Skips the rest of the test on Windows, saying why.
#define TALVOR_SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define TALVOR_SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

namespace Talvor::Testing
{

// "\u00e9" in the ANSI code page of the build: UTF-8 in the POSIX build, code page 1252 under Wine.
#if defined(_WIN32)
inline constexpr char AnsiSmallEAcute[] = "\xE9";
#else
inline constexpr char AnsiSmallEAcute[] = "\xC3\xA9";
#endif

// Characters that the ANSI code page of the build holds, with their bytes there: in the POSIX build UTF-8, a
// character beyond U+FFFF included; under Wine and on a western Windows code page 1252, where each is one byte
// that is no Latin-1 and no UTF-8 lead byte.
struct AnsiCharacter
{
    std::wstring_view wide;
    std::string_view ansi;
};
#if defined(_WIN32)
inline constexpr AnsiCharacter AnsiCharacters[] = {{L"\u00e9", "\xE9"}, {L"\u20ac", "\x80"}, {L"\u0178", "\x9F"}};
#else
inline constexpr AnsiCharacter AnsiCharacters[] = {
    {L"\u00e9", "\xC3\xA9"}, {L"\u20ac", "\xE2\x82\xAC"}, {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"}};
#endif

// A text of every character above, each after a plain letter, as wide text and in the ANSI code page.
struct AnsiText
{
    std::wstring wide;
    std::string ansi;
};
inline AnsiText MakeAnsiText()
{
    AnsiText text;
    wchar_t letter = L'a';
    for (const AnsiCharacter& character : AnsiCharacters)
    {
        text.wide.push_back(letter);
        text.ansi.push_back(static_cast<char>(letter++));
        text.wide += character.wide;
        text.ansi += character.ansi;
    }
    return text;
}

} // namespace Talvor::Testing
