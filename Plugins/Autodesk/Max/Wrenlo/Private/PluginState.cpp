/*
 * Defines the module handles, paths, test flag and two loggers that DllMain and start-up fill for
 * the other files.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginState.h"

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

HINSTANCE ModuleHandle = nullptr;
HINSTANCE ResourceModuleHandle = nullptr;
std::wstring ModulePath;
std::wstring ModuleDirectory;
bool TestModeEnabled = false;

Log::Logger FileLogger(0);
Log::Logger ListenerLogger(Log::LogLevels::Info);

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
