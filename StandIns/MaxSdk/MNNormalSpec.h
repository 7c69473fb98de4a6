#pragma once
// Stands in for the host's specified normals of a polygon mesh: a pool of normals, one normal face per
// polygon whose corners name normals of the pool, and a mark per normal that it is explicit (set by the
// user rather than computed). A normal face has a degree of its own; naming a corner outside it throws
// std::out_of_range, where the host would write past the face's storage.

#include "bitarray.h"
#include "point3.h"

#include <vector>

class MNMesh;

class MNNormalFace
{
public:
    int GetDegree() const { return static_cast<int>(normalIds_.size()); }
    // New corners name no normal (-1).
    void SetDegree(int degree);
    // The normal id at the corner; throws std::out_of_range outside the degree.
    int GetNormalID(int corner) const;
    void SetNormalID(int corner, int normal);
    // Sets the normal id and marks the corner specified.
    void SpecifyNormalID(int corner, int normal);
    bool GetSpecified(int corner) const;
    bool operator==(const MNNormalFace& other) const = default;

private:
    std::vector<int> normalIds_;
    std::vector<bool> specified_;
};

class MNNormalSpec
{
public:
    int GetNumNormals() const { return static_cast<int>(normals_.size()); }
    // New normals are zero and not explicit.
    void SetNumNormals(int count);
    int GetNumFaces() const { return static_cast<int>(faces_.size()); }
    // New faces have degree 0.
    void SetNumFaces(int count);
    // Throws std::out_of_range outside the pool or the faces.
    Point3& Normal(int normal);
    const Point3& Normal(int normal) const;
    MNNormalFace& Face(int face);
    const MNNormalFace& Face(int face) const;

    bool GetNormalExplicit(int normal) const { return explicit_[normal]; }
    void SetNormalExplicit(int normal, bool value) { explicit_.Set(normal, value); }
    // Every normal of the pool explicit, or none.
    void SetAllExplicit(bool value);
    const BitArray& GetNormalExplicitBits() const { return explicit_; }

    MNMesh* GetParent() const { return parent_; }
    void SetParent(MNMesh* mesh) { parent_ = mesh; }

private:
    std::vector<Point3> normals_;
    std::vector<MNNormalFace> faces_;
    BitArray explicit_;
    MNMesh* parent_ = nullptr;
};
