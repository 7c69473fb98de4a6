// The divide-by-zero floating-point trap of the calling thread. Scopes that depart from the class-wide
// default (masked) run one at a time across all threads; scopes that ask for the default do not wait.
#pragma once

namespace Talvor
{

class LightMutex;

// Bit of the floating-point control word that masks the divide-by-zero exception.
constexpr unsigned FloatingPointDivideByZeroMask = 0x8;

// Unmasks (true) or masks (false) the divide-by-zero exception of the calling thread; gives the resulting
// control word.
unsigned EnableDivideByZeroExceptions(bool enable);

class DivideByZeroExceptionScope
{
public:
    explicit DivideByZeroExceptionScope(bool enable);
    // Puts the trap back as the scope found it, so that nested scopes and threads running with the trap
    // unmasked keep their state, and releases the lock.
    ~DivideByZeroExceptionScope();
    DivideByZeroExceptionScope(const DivideByZeroExceptionScope&) = delete;
    DivideByZeroExceptionScope& operator=(const DivideByZeroExceptionScope&) = delete;

    // Whether the scopes' default is the unmasked trap; false.
    static bool GetDefaultEnabled();

private:
    LightMutex* heldMutex_ = nullptr;
    bool enabledBefore_ = false;
};

} // namespace Talvor
