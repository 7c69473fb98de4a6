#pragma once
// The functions a plug-in module exports, which the host looks up by name after loading the module:
// DllMain first (process attach), then LibInitialize; the others around it.

#include "StandIns/MaxSdk/CoreInterface.h"
#include "StandIns/MaxSdk/WindowsShims.h"

using DllMainFunction = BOOL (*)(HINSTANCE module, DWORD reason, void* reserved);
using LibInitializeFunction = int (*)();
using LibShutdownFunction = int (*)();
using LibDescriptionFunction = const wchar_t* (*)();
using LibNumberClassesFunction = int (*)();
using LibClassDescFunction = ClassDesc* (*)(int index);
using LibVersionFunction = ULONG (*)();
using CanAutoDeferFunction = ULONG (*)();

// The version stamp a plug-in built for this host returns from LibVersion: release, API number, SDK revision.
inline constexpr ULONG MakeHostVersionStamp(ULONG release, ULONG api, ULONG revision)
{
    return (release << 16) | (api << 8) | revision;
}
