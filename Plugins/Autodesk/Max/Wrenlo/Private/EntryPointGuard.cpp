/*
 * Turns the exception in flight into one line of text, reports it and returns it, letting nothing
 * escape.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/EntryPointGuard.h"

#include "NativeTools/AssertionHandler.h"

#include <fmt/format.h>

#include <exception>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

std::string ReportEntryPointFailure(const char* entryPoint) noexcept
{
    try
    {
        std::string what = "unknown exception";
        try
        {
            // Rethrows the caller's current exception to sort it by type; with none being handled,
            // this would end the process through std::terminate.
            throw;
        }
        catch (const std::exception& exception)
        {
            what = exception.what();
        }
        catch (...)
        {
        }
        std::string text = fmt::format("{} failed: {}", entryPoint, what);
        // The handler logs the failure at Error and hands it to the hook.
        ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), nullptr, text.c_str());
        return text;
    }
    catch (...)
    {
        return {};
    }
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
