#pragma once
// The assertion hook that shows a failed check in the host's assertion dialog, once per site, never in
// test mode or while the host runs quietly.

#include "NativeTools/AssertionHandler.h"

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

void HostAssertionHook(const AssertionFailure& failure, const char* text);

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
