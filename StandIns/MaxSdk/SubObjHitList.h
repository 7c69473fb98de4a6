#pragma once
// Stands in for the host's list of sub-object hits that picking fills: one record per hit with the
// host's depth measure (smaller is nearer) and the index of the part hit, in the order they were found.

#include "HostTypes.h"

#include <vector>

class MeshSubHitRec
{
public:
    MeshSubHitRec(DWORD distance, int hitIndex) : dist(distance), index(hitIndex) {}

    DWORD dist = 0;
    int index = 0;
};

class SubObjHitList
{
public:
    using const_iterator = std::vector<MeshSubHitRec>::const_iterator;

    const_iterator begin() const { return hits_.begin(); }
    const_iterator end() const { return hits_.end(); }
    int Count() const { return static_cast<int>(hits_.size()); }
    void AddHit(DWORD distance, int index) { hits_.emplace_back(distance, index); }

private:
    std::vector<MeshSubHitRec> hits_;
};
