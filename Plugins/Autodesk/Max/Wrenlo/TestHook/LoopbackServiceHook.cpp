/*
 * Lets a test redirect the panel to a local service by storing its address in PanelServiceAddress,
 * which must happen before the window exists.
 */
#include "Plugins/Autodesk/Max/Wrenlo/TestHook/LoopbackServiceHook.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/EntryPointGuard.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/MaxScriptFunctions.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace
{

bool IsLoopbackOrigin(std::string_view address)
{
    for (std::string_view host : {std::string_view("http://127.0.0.1:"), std::string_view("http://localhost:")})
    {
        if (address.substr(0, host.size()) != host)
            continue;
        const std::string_view port = address.substr(host.size());
        return !port.empty() && port.size() <= 5 &&
               std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

} // namespace

int WrenloUseLoopbackService(const char* address)
{
    namespace Bridge = Talvor::Plugins::Autodesk::Max::Wrenlo;
    return Bridge::GuardEntryPoint("WrenloUseLoopbackService", 0,
                                   [address]
                                   {
                                       // Null is tested first, since IsLoopbackOrigin would
                                       // otherwise build a string_view from it.
                                       if (address == nullptr || !Bridge::TheDialog.isNull() ||
                                           !IsLoopbackOrigin(address))
                                           return 0;
                                       Bridge::PanelServiceAddress() = address;
                                       return 1;
                                   });
}
