#pragma once
// Stands in for the host's growable table of plain values.

#include <stdexcept>
#include <vector>

template <typename T>
class Tab
{
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // New entries are value-initialised.
    void SetCount(int count) { items_.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }
    void ZeroCount() { items_.clear(); }
    void Resize(int capacity) { items_.reserve(capacity > 0 ? static_cast<std::size_t>(capacity) : 0); }
    // Appends count values from the array; returns the index of the first one.
    int Append(int count, const T* values, int = 0)
    {
        const int first = Count();
        items_.insert(items_.end(), values, values + count);
        return first;
    }
    // Inserts count values before index at; returns at.
    int Insert(int at, int count, const T* values)
    {
        items_.insert(items_.begin() + at, values, values + count);
        return at;
    }
    // Removes count entries from start on; returns the new count.
    int Delete(int start, int count)
    {
        items_.erase(items_.begin() + start, items_.begin() + start + count);
        return Count();
    }
    // The entry; an index outside the table throws std::out_of_range.
    T& operator[](int i) { return items_.at(CheckedIndex(i)); }
    const T& operator[](int i) const { return items_.at(CheckedIndex(i)); }
    T* Addr(int i) { return items_.data() + i; }
    const T* Addr(int i) const { return items_.data() + i; }

private:
    std::size_t CheckedIndex(int i) const
    {
        if (i < 0 || i >= Count())
            throw std::out_of_range("Invalid index passed into a Max SDK Tab::operator[]");
        return static_cast<std::size_t>(i);
    }

    std::vector<T> items_;
};
