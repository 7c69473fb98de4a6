#pragma once
// Small additions to the standard library's casts and containers.

#include "NativeTools/AssertionHandler.h"

namespace Talvor
{

// The run-time downcast of pointer to T*. Null gives null; an object that is not a T is reported as the
// failed check "result != nullptr" and throws std::logic_error with that text.
template <typename T, typename Base>
T* CheckedDynamicCast(Base* pointer)
{
    if (pointer == nullptr)
        return nullptr;
    T* result = dynamic_cast<T*>(pointer);
    TALVOR_REQUIRE(result != nullptr, "");
    return result;
}

} // namespace Talvor
