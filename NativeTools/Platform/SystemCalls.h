// What each platform's side gives the shared parts of the layer: the system calls behind the interfaces whose
// test seams are the same everywhere. Not for use outside the platform layer.
#pragma once

#include "NativeTools/Platform/ProcessMemory.h"
#include "NativeTools/Platform/WebRequest.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Talvor::Platform::System
{

std::int64_t ReadCounter();

// The debugger output channel itself; the debugger-presence checks are the platform's.
void WriteDebugOutput(std::string_view text);
void WriteDebugOutputWide(std::wstring_view text);

bool QueryProcessMemoryCounters(ProcessMemoryCounters& counters);

bool WriteClipboardText(std::string_view text);
bool ReadClipboardText(std::string& text);
void ClearClipboard();

// Called with a host and path already checked.
WebOutcome SendWebRequest(const WebRequest& request, int& status, std::string& body);

} // namespace Talvor::Platform::System
