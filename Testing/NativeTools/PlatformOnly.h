// Tests that check what one platform does: the POSIX build's choices (its UTF-8 ANSI code page, links, file
// modes, FIFOs, the shell, the XDG folders, time-zone names) have no Windows counterpart to compare with.
#pragma once

#include <gtest/gtest.h>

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

} // namespace Talvor::Testing
