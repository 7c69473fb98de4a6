// Small ownership helpers. UniquePtr is a move-only pointer that frees through a deleter object it refers
// to; a null deleter means the pointer is borrowed and never freed. NullDeleter is for shared pointers
// that must not delete what they point to (adopted widgets, host objects).
#pragma once

#include <type_traits>

namespace Talvor
{

// Holds the function that frees pointers of one type. Deleter objects are long-lived (usually static);
// a UniquePtr only refers to one.
template <typename T>
class UniquePtrDeleter
{
public:
    using FreeFunction = void (*)(T*);

    explicit constexpr UniquePtrDeleter(FreeFunction freeFunction) : freeFunction_(freeFunction) {}

    void Free(T* pointer) const { freeFunction_(pointer); }

private:
    FreeFunction freeFunction_;
};

namespace Detail
{
// Reports the failed check of assigning a pointer already owned through another deleter, then throws
// std::logic_error("Assert failed").
[[noreturn]] void ThrowUniquePtrOwnershipConflict(const char* functionText);

template <typename T>
constexpr const char* UniquePtrAssignFunctionText()
{
    if constexpr (std::is_same_v<T, char const>)
        return "Talvor::UniquePtr<char const >::operator =";
    else if constexpr (std::is_same_v<T, wchar_t const>)
        return "Talvor::UniquePtr<wchar_t const >::operator =";
    else
        return "Talvor::UniquePtr<T>::operator =";
}
} // namespace Detail

template <typename T>
class UniquePtr
{
public:
    using Deleter = UniquePtrDeleter<T>;

    UniquePtr() = default;
    // Owns pointer when deleter is not null, else borrows it.
    UniquePtr(T* pointer, const Deleter* deleter) noexcept : pointer_(pointer), deleter_(deleter) {}
    UniquePtr(UniquePtr&& other) noexcept : pointer_(other.pointer_), deleter_(other.deleter_)
    {
        other.pointer_ = nullptr;
        other.deleter_ = nullptr;
    }
    UniquePtr(const UniquePtr&) = delete;
    UniquePtr& operator=(const UniquePtr&) = delete;
    ~UniquePtr()
    {
        if (deleter_ != nullptr)
            deleter_->Free(pointer_);
    }

    // Takes other's pointer and deleter and empties other. When both hold the same pointer with a deleter
    // each, the failed check is reported and std::logic_error("Assert failed") is thrown (other is emptied).
    UniquePtr& operator=(UniquePtr&& other)
    {
        if (&other == this)
            return *this;
        if (pointer_ != other.pointer_)
        {
            T* previousPointer = pointer_;
            const Deleter* previousDeleter = deleter_;
            pointer_ = other.pointer_;
            deleter_ = other.deleter_;
            other.pointer_ = nullptr;
            other.deleter_ = nullptr;
            if (previousDeleter != nullptr)
                previousDeleter->Free(previousPointer);
        }
        else if (deleter_ == nullptr)
        {
            deleter_ = other.deleter_;
            other.pointer_ = nullptr;
            other.deleter_ = nullptr;
        }
        else if (other.deleter_ != nullptr)
        {
            other.pointer_ = nullptr;
            other.deleter_ = nullptr;
            Detail::ThrowUniquePtrOwnershipConflict(Detail::UniquePtrAssignFunctionText<T>());
        }
        return *this;
    }

    T* Get() const noexcept { return pointer_; }
    const Deleter* GetDeleter() const noexcept { return deleter_; }
    bool IsOwning() const noexcept { return deleter_ != nullptr; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

private:
    T* pointer_ = nullptr;
    const Deleter* deleter_ = nullptr;
};

// Deleter for std::shared_ptr (or std::unique_ptr) that deletes nothing.
struct NullDeleter
{
    template <typename T>
    void operator()(T*) const noexcept
    {
    }
};

} // namespace Talvor
