// The calling thread's floating-point exception traps.
#pragma once

namespace Talvor::Platform
{

// Unmasks (true) or masks (false) the divide-by-zero exception of the calling thread; gives the control
// word afterwards, in which a set bit masks an exception (0x8 divide by zero, 0x10 invalid, 0x4 overflow,
// 0x2 underflow, 0x1 inexact, 0x80000 denormal).
unsigned SetDivideByZeroTrap(bool enable);
bool IsDivideByZeroTrapEnabled();

} // namespace Talvor::Platform
