#pragma once
// Process-wide state of the plug-in: set while the host loads it and kept until the process ends.

#include <WindowsShims.h>

#include "NativeTools/Log/Logger.h"

#include <string>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// The plug-in's own module, and the module its strings are read from first (a language module when loaded).
extern HINSTANCE ModuleHandle;
extern HINSTANCE ResourceModuleHandle;
// The full path of the plug-in file and its folder.
extern std::wstring ModulePath;
extern std::wstring ModuleDirectory;
// Written once during start-up from the feature flag "TestTools".
extern bool TestModeEnabled;

// Constructed empty before the entry runs; start-up gives them their modifiers and writers.
extern Log::Logger FileLogger;
extern Log::Logger ListenerLogger;

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
