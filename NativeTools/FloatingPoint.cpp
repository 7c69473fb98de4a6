/*
 * Switches the calling thread's trap through Platform and lets a scope object restore it. A scope
 * that unmasks the trap holds one process-wide mutex for its whole life.
 */
#include "NativeTools/FloatingPoint.h"

#include "NativeTools/LightMutex.h"
#include "NativeTools/Platform/FloatingPoint.h"

namespace Talvor
{
namespace
{
constexpr bool DefaultEnabled = false;
// Recursive, so unmasking scopes may nest on one thread without deadlock.
LightMutex departingScopesMutex;
} // namespace

unsigned EnableDivideByZeroExceptions(bool enable)
{
    return Platform::SetDivideByZeroTrap(enable);
}

DivideByZeroExceptionScope::DivideByZeroExceptionScope(bool enable)
    : enabledBefore_(Platform::IsDivideByZeroTrapEnabled())
{
    if (enable != DefaultEnabled)
    {
        departingScopesMutex.Lock();
        heldMutex_ = &departingScopesMutex;
    }
    EnableDivideByZeroExceptions(enable);
}

DivideByZeroExceptionScope::~DivideByZeroExceptionScope()
{
    // Restored before unlocking, so the next waiting scope starts only after this one's change is
    // undone.
    EnableDivideByZeroExceptions(enabledBefore_);
    if (heldMutex_ != nullptr)
        heldMutex_->Unlock();
}

bool DivideByZeroExceptionScope::GetDefaultEnabled()
{
    return DefaultEnabled;
}

} // namespace Talvor
