#pragma once
// The plug-in's entry into the host: the module entry, the functions the host looks up by name, and the
// version property stamped into every saved scene. LibInitialize sets up, in this order: the language
// module, the common controls, the before-save notification, the profiler's namespace prefixes, the
// listener, file and debugger loggers behind the global logger, the assertion hook and test mode.

#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginExport.h"

#include <CoreInterface.h>
#include <Notifications.h>
#include <WindowsShims.h>

#include <string_view>

// Records the module, its path and the main thread on process attach; TRUE for every call.
TALVOR_PLUGIN_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, void* reserved);
// The start-up sequence; TRUE. The host calls it once per process.
TALVOR_PLUGIN_EXPORT int LibInitialize();
TALVOR_PLUGIN_EXPORT int LibShutdown();
// String 1 of the plug-in: its description.
TALVOR_PLUGIN_EXPORT const wchar_t* LibDescription();
// 0: the plug-in offers no classes.
TALVOR_PLUGIN_EXPORT int LibNumberClasses();
TALVOR_PLUGIN_EXPORT ClassDesc* LibClassDesc(int index);
// The host's release 27000, API 66, SDK revision 0.
TALVOR_PLUGIN_EXPORT ULONG LibVersion();
// 0: the plug-in must be loaded at start, not on demand.
TALVOR_PLUGIN_EXPORT ULONG CanAutoDefer();

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// The before-save notification: stamps the version property.
void OnFilePreSave(void* parameter, NotifyInfo* notification);
// Sets the scene's custom file property "WrenloVersion" to the product version.
void WriteVersionFileProperty();
// True while the log file is smaller than 1,000,000 bytes (a missing file counts as empty): the next start
// appends to it; a larger one starts afresh.
bool ShouldAppendToLogFile(std::wstring_view path);

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
