// The divide-by-zero trap through the C runtime's floating-point control word.
#include "NativeTools/Platform/FloatingPoint.h"

#include <float.h>

namespace Talvor::Platform
{

unsigned SetDivideByZeroTrap(bool enable)
{
    // A pending flag would trap at once on some processors; clear it before unmasking.
    if (enable)
        _clearfp();
    return _controlfp(enable ? 0u : _EM_ZERODIVIDE, _EM_ZERODIVIDE);
}

bool IsDivideByZeroTrapEnabled()
{
    return (_controlfp(0, 0) & _EM_ZERODIVIDE) == 0;
}

} // namespace Talvor::Platform
