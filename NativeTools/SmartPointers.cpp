/*
 * Reports a conflicting UniquePtr assignment to the assertion handler, then throws, so control
 * never returns to the assignment even if the handler returns.
 */
#include "NativeTools/SmartPointers.h"

#include "NativeTools/AssertionHandler.h"

#include <stdexcept>

namespace Talvor::Detail
{

void ThrowUniquePtrOwnershipConflict(const char* functionText)
{
    const Log::SourceLocation location(__FILE__, functionText, __LINE__);
    ReportAssertionFailure(GetAssertionHandler(), location, nullptr, nullptr);
    throw std::logic_error("Assert failed");
}

} // namespace Talvor::Detail
