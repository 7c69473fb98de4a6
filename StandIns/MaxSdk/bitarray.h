#pragma once
// Stands in for the host's bit array: a sized set of bits (selections, explicit-normal marks).

#include <cstddef>
#include <vector>

class BitArray
{
public:
    BitArray() = default;
    explicit BitArray(int size) : bits_(size > 0 ? static_cast<std::size_t>(size) : 0) {}

    int GetSize() const { return static_cast<int>(bits_.size()); }
    // New bits are clear; keep = false clears the old ones too.
    void SetSize(int size, bool keep = false);
    // The bit; false for an index outside the array.
    bool operator[](int i) const { return i >= 0 && i < GetSize() && bits_[static_cast<std::size_t>(i)]; }
    // Setting or clearing a bit outside the array does nothing.
    void Set(int i);
    void Set(int i, bool value);
    void Clear(int i);
    void SetAll();
    void ClearAll();
    int NumberSet() const;
    bool IsEmpty() const { return NumberSet() == 0; }
    bool operator==(const BitArray& other) const = default;

private:
    std::vector<bool> bits_;
};
