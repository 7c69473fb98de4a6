// The stand-in host's bit array.

#include "bitarray.h"

#include <algorithm>

void BitArray::SetSize(int size, bool keep)
{
    // Emptying first makes resize fill every position with false. With keep, shrinking from 8 to 4
    // retains bits 0 to 3.
    if (!keep)
        bits_.clear();
    bits_.resize(size > 0 ? static_cast<std::size_t>(size) : 0, false);
}

void BitArray::Set(int i)
{
    Set(i, true);
}

void BitArray::Set(int i, bool value)
{
    // Clear and the one-argument Set rely on this range check too.
    if (i >= 0 && i < GetSize())
        bits_[static_cast<std::size_t>(i)] = value;
}

void BitArray::Clear(int i)
{
    Set(i, false);
}

void BitArray::SetAll()
{
    bits_.assign(bits_.size(), true);
}

void BitArray::ClearAll()
{
    bits_.assign(bits_.size(), false);
}

int BitArray::NumberSet() const
{
    return static_cast<int>(std::count(bits_.begin(), bits_.end(), true));
}
