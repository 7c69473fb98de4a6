#pragma once
// The few system calls of a plug-in's entry, for a host that runs where those system services do not
// exist: module file names, string resources, resource modules, the error mode, the common controls.
// A code module's string table is the array of StringResource it exports as "TalvorStringResources",
// ended by an entry whose text is null. A module loaded as data is a UTF-8 text file of "id<TAB>text"
// lines: it is read, never run.

#include "StandIns/MaxSdk/HostTypes.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HWND__;
using HWND = HWND__*;

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x20;

struct StringResource
{
    UINT id;
    const wchar_t* text;
};

// The module handle of a library loaded through the foundation's dynamic-library functions.
HMODULE ModuleFromLibraryHandle(void* libraryHandle);

// Copies the module's full path (at most size - 1 characters and a NUL); returns the length copied, size when
// the path was cut, 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);
// Copies string id of the module's table (at most bufferMax - 1 characters and a NUL); returns the length
// copied, 0 when the module has no such string.
int LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int bufferMax);
// With LOAD_LIBRARY_AS_DATAFILE or LOAD_LIBRARY_AS_IMAGE_RESOURCE the file is read as a string table;
// otherwise it is loaded as code. Null when the file is missing or unreadable. file must be null.
HMODULE LoadLibraryExW(const wchar_t* path, void* file, DWORD flags);
// Sets the process error mode and returns the previous one.
UINT SetErrorMode(UINT mode);
BOOL DisableThreadLibraryCalls(HMODULE module);
void InitCommonControls();
// The control of a dialog window by its id; null when the dialog has none (the stand-in's dialogs have the
// items the control object gave them).
HWND GetDlgItem(HWND dialog, int id);
