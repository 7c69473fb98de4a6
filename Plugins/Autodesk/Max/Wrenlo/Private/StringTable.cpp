// The plug-in module's string table, which the host's string loader finds by this exported name.
#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginExport.h"

#include <WindowsShims.h>

TALVOR_PLUGIN_EXPORT const StringResource TalvorStringResources[] = {
    {1, L"TALVOR Wrenlo"},
    {0, nullptr},
};
