#pragma once
// The test hook of the module built for the tests and the run command: it points the window at a stand-in
// service on this machine. The module that is installed or shipped is built without it.

#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginExport.h"

// The loopback address of a stand-in service ("http://127.0.0.1:<port>" or "http://localhost:<port>") for the
// window built later; 0, changing nothing, for any other address, a null one, or once the window exists.
TALVOR_PLUGIN_EXPORT int WrenloUseLoopbackService(const char* address);
