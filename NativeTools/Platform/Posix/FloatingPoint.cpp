// Stands in for _controlfp: the traps of <fenv.h>, reported as a control word in which a set bit masks
// an exception.
#include "NativeTools/Platform/FloatingPoint.h"

#include <fenv.h>

namespace Talvor::Platform
{
namespace
{
constexpr unsigned MaskInexact = 0x1;
constexpr unsigned MaskUnderflow = 0x2;
constexpr unsigned MaskOverflow = 0x4;
constexpr unsigned MaskDivideByZero = 0x8;
constexpr unsigned MaskInvalid = 0x10;
constexpr unsigned MaskDenormal = 0x80000;

unsigned ReadControlWord()
{
    const int enabled = fegetexcept();
    unsigned word = MaskDenormal;
    if ((enabled & FE_INEXACT) == 0)
        word |= MaskInexact;
    if ((enabled & FE_UNDERFLOW) == 0)
        word |= MaskUnderflow;
    if ((enabled & FE_OVERFLOW) == 0)
        word |= MaskOverflow;
    if ((enabled & FE_DIVBYZERO) == 0)
        word |= MaskDivideByZero;
    if ((enabled & FE_INVALID) == 0)
        word |= MaskInvalid;
    return word;
}
} // namespace

unsigned SetDivideByZeroTrap(bool enable)
{
    if (enable)
    {
        // A pending flag would trap at once on some processors; clear it before unmasking.
        feclearexcept(FE_DIVBYZERO);
        feenableexcept(FE_DIVBYZERO);
    }
    else
    {
        fedisableexcept(FE_DIVBYZERO);
    }
    return ReadControlWord();
}

bool IsDivideByZeroTrapEnabled()
{
    return (fegetexcept() & FE_DIVBYZERO) != 0;
}

} // namespace Talvor::Platform
