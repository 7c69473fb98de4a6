/*
 * Passes a failed check on to the host's assertion dialog unless one of three conditions keeps it
 * silent.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/HostAssertionHook.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginState.h"

#include <AssertDialog.h>
#include <CoreInterface.h>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

void HostAssertionHook(const AssertionFailure& failure, const char* text)
{
    if (TestModeEnabled)
        return;
    if (GetCOREInterface()->GetQuietMode(true))
        return;
    // Later failures carry another count, so a check failing in a loop opens one dialog.
    if (failure.count != 1)
        return;
    assert1(failure.location.line, failure.location.displayFile, failure.location.function, text);
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
