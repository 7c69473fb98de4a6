#pragma once
// Where the plug-in's entry points meet the host: an exception that escapes from a function the host calls
// (start-up, a notification, a script function) ends the host, so each entry point runs its work through
// one of these guards. A failure is logged and reported through the assertion handler, whose hook shows the
// host's assertion dialog, and the entry point then answers as the host expects.

#include <MaxScript.h>

#include <string>
#include <utility>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// Logs and reports the exception being handled as "<entryPoint> failed: <what>" and returns that text
// (empty when even that fails). Call only inside a catch block.
std::string ReportEntryPointFailure(const char* entryPoint) noexcept;

// Returns what work returns, or failed after reporting an exception of work.
template <typename Result, typename Work>
Result GuardEntryPoint(const char* entryPoint, Result failed, Work&& work) noexcept
{
    try
    {
        return std::forward<Work>(work)();
    }
    catch (...)
    {
        ReportEntryPointFailure(entryPoint);
        return failed;
    }
}

// For a script function: the host's own script errors pass, since the host shows them to the user and stops
// the script; any other failure is reported, then raised as a script error with its text.
template <typename Work>
Value* GuardScriptFunction(const char* name, Work&& work)
{
    try
    {
        return std::forward<Work>(work)();
    }
    catch (const MAXScriptException&)
    {
        throw;
    }
    catch (...)
    {
        throw MAXScriptException(ReportEntryPointFailure(name));
    }
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
