#pragma once
// Value types that every area of the host's interface uses.

#include <cstdint>
#include <string>

// The host's wide string.
using MSTR = std::wstring;
using MCHAR = wchar_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

using BOOL = int;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using ULONG = std::uint32_t;
