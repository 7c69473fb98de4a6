#pragma once

namespace Talvor
{

// A base that takes copying and assignment away from the classes derived from it; they stay movable only
// when they declare their own moves.
class Noncopyable
{
protected:
    Noncopyable() = default;
    ~Noncopyable() = default;

public:
    Noncopyable(const Noncopyable&) = delete;
    Noncopyable& operator=(const Noncopyable&) = delete;
};

} // namespace Talvor
