// Non-owning view of contiguous elements: a pointer and a signed 32-bit count, passed by value.
// An empty span (count 0) is how an optional output is declined.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Talvor
{

template <typename E>
class Span
{
public:
    using element_type = E;
    using value_type = std::remove_cv_t<E>;
    using iterator = E*;

    constexpr Span() noexcept = default;
    // count must not be negative; data may be null only when count is 0.
    constexpr Span(E* data, int count) noexcept : data_(data), count_(count) {}

    // Throws std::length_error when the vector holds more than 2^31 - 1 elements.
    template <typename V, typename Allocator>
    requires std::is_convertible_v<V (*)[], E (*)[]> Span(std::vector<V, Allocator>& elements)
        : data_(elements.data()), count_(CheckedCount(elements.size()))
    {
    }
    template <typename V, typename Allocator>
    requires std::is_convertible_v<const V (*)[], E (*)[]> Span(const std::vector<V, Allocator>& elements)
        : data_(elements.data()), count_(CheckedCount(elements.size()))
    {
    }
    template <typename V, std::size_t N>
    requires std::is_convertible_v<V (*)[], E (*)[]>
    constexpr Span(std::array<V, N>& elements) noexcept : data_(elements.data()), count_(static_cast<int>(N)) {}
    template <typename V, std::size_t N>
    requires std::is_convertible_v<const V (*)[], E (*)[]>
    constexpr Span(const std::array<V, N>& elements) noexcept : data_(elements.data()), count_(static_cast<int>(N)) {}
    template <std::size_t N>
    constexpr Span(E (&elements)[N]) noexcept : data_(elements), count_(static_cast<int>(N))
    {
    }
    // Span<T> converts to Span<const T>.
    template <typename V>
    requires(!std::is_same_v<V, E> && std::is_convertible_v<V (*)[], E (*)[]>) constexpr Span(Span<V> other) noexcept
        : data_(other.data()), count_(other.size())
    {
    }

    constexpr E* data() const noexcept { return data_; }
    constexpr int size() const noexcept { return count_; }
    constexpr bool empty() const noexcept { return count_ == 0; }
    constexpr E& operator[](int index) const noexcept { return data_[index]; }
    constexpr E* begin() const noexcept { return data_; }
    constexpr E* end() const noexcept { return data_ + count_; }
    // offset and count must lie within the span.
    constexpr Span subspan(int offset, int count) const noexcept { return Span(data_ + offset, count); }

private:
    static int CheckedCount(std::size_t size)
    {
        if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw std::length_error("Talvor::Span: more elements than a 32-bit count holds");
        return static_cast<int>(size);
    }

    E* data_ = nullptr;
    int count_ = 0;
};

template <typename V, typename Allocator>
Span(std::vector<V, Allocator>&) -> Span<V>;
template <typename V, typename Allocator>
Span(const std::vector<V, Allocator>&) -> Span<const V>;
template <typename V, std::size_t N>
Span(std::array<V, N>&) -> Span<V>;
template <typename V, std::size_t N>
Span(const std::array<V, N>&) -> Span<const V>;

} // namespace Talvor
