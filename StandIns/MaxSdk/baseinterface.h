#pragma once
// Stands in for the host's interface ids and the interface server: host objects hand out extra
// interfaces by a two-word id, null when they do not implement it.

#include "HostTypes.h"

#include <cstddef>

class Interface_ID
{
public:
    constexpr Interface_ID(ULONG a = 0, ULONG b = 0) : a_(a), b_(b) {}
    constexpr ULONG PartA() const { return a_; }
    constexpr ULONG PartB() const { return b_; }
    constexpr bool operator==(const Interface_ID& other) const = default;

private:
    ULONG a_;
    ULONG b_;
};

// An interface handed out by id.
class BaseInterface
{
public:
    virtual ~BaseInterface();
};

// Objects that the host deletes are allocated through the host's heap.
class MaxHeapOperators
{
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer) noexcept;
};

// The root of the host's interface classes: a virtual destructor and the lookup of extra interfaces.
class InterfaceServer : public MaxHeapOperators
{
public:
    virtual ~InterfaceServer();
    // Null: no extension interfaces unless a class offers them.
    virtual void* GetInterface(ULONG id);
    // Null unless the object implements the interface.
    virtual BaseInterface* GetInterface(Interface_ID id);
};
