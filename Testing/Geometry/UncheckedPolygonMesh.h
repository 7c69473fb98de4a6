#pragma once
// Test and benchmark support: a read-only IPolygonMeshT over flat arrays that answers without checking
// its arguments, as a view of a host mesh does: vertex positions (with their position view), corner
// counts with their offsets and the flat corner list. InMemoryPolygonMeshT checks every index; this one
// trusts the caller to pass indices in range, as the interface asks, so that measurements through it
// show the cost of the mesh algorithms rather than of the checks. It has no triangles, texture or data
// channels, attribute, normals or scene; every writing operation throws std::logic_error.
//
//   const UncheckedPolygonMeshT<float> plain(inMemoryMesh);   // a copy of the positions and polygons
//   utilities = PolygonMeshUtilitiesT<float>(plain);

#include "Geometry/Native/IPolygonMeshT.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::Testing
{

template <typename T>
class UncheckedPolygonMeshT final : public Geometry::IPolygonMeshT<T>
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;

    // Copies the source's vertex positions and polygons.
    explicit UncheckedPolygonMeshT(const Geometry::IPolygonMeshT<T>& source)
    {
        positions_.resize(static_cast<std::size_t>(std::max(source.GetVertexCount(), 0)));
        if (!positions_.empty())
            source.GetVertexPositions(0, static_cast<int>(positions_.size()), positions_.data());
        const int polygonCount = std::max(source.GetPolygonCount(), 0);
        offsets_.reserve(static_cast<std::size_t>(polygonCount) + 1);
        offsets_.push_back(0);
        for (int p = 0; p < polygonCount; ++p)
        {
            const int count = source.GetPolygonVertexCount(p);
            corners_.resize(corners_.size() + static_cast<std::size_t>(count));
            if (count > 0)
                source.GetPolygonVertexIndices(p, 0, count, corners_.data() + offsets_.back());
            offsets_.push_back(static_cast<int>(corners_.size()));
        }
    }

    int GetVertexCount() const override { return static_cast<int>(positions_.size()); }
    void GetVertexPositions(int first, int count, Vector* out) const override
    {
        std::copy_n(positions_.data() + first, count, out);
    }
    Geometry::VertexPositionView<T> GetVertexPositionView() const override
    {
        return {static_cast<int>(sizeof(Vector)), GetVertexCount(),
                positions_.empty() ? nullptr : positions_.front().data()};
    }

    int GetPolygonCount() const override { return static_cast<int>(offsets_.size()) - 1; }
    int GetPolygonVertexCount(int polygon) const override
    {
        return offsets_[static_cast<std::size_t>(polygon) + 1] - offsets_[static_cast<std::size_t>(polygon)];
    }
    void GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const override
    {
        std::copy_n(corners_.data() + offsets_[static_cast<std::size_t>(polygon)] + firstCorner, count, out);
    }

    int GetTriangleCount() const override { return 0; }
    void GetTriangleVertexIndices(int, int, int*) const override {}
    std::array<int, 3> GetTriangleTextureCoordinateIndices(int, int) const override { return {0, 0, 0}; }
    void GetTrianglePolygonIndices(int, int, int*) const override {}

    int GetTextureChannelCount() const override { return 0; }
    bool HasTextureChannel(int) const override { return false; }
    int GetTextureCoordinateCount(int) const override { return 0; }
    int GetPolygonTextureCoordinateIndex(int, int, int) const override { return 0; }
    void GetTextureCoordinates(int, int, int, Vector*) const override {}

    bool HasPolygonAttribute() const override { return false; }
    int GetPolygonAttribute(int) const override { return 0; }
    int GetDataChannelCount() const override { return 0; }
    void GetPolygonDataValues(int, int, int, int, Vector*) const override { Absent("data channels"); }
    void GetVertexNormals(int, int, Vector*) const override { Absent("normals"); }
    void GetTriangleCornerNormals(int, int, int, Vector*) const override { Absent("normals"); }
    void GetPolygonCornerNormals(int, int, int, Vector*, Geometry::PolygonMeshQueryContextT<T>*) const override
    {
        Absent("normals");
    }
    bool IsMirrored() const override { return false; }
    RayTracing::Scene<T>* GetScene() const override { return nullptr; }

    void SetVertexCount(int) override { ReadOnly(); }
    void SetVertexPositions(int, int, const Vector*) override { ReadOnly(); }
    void SetPolygonCount(int, int) override { ReadOnly(); }
    void SetPolygonVertexCounts(Span<const int>, int) override { ReadOnly(); }
    void SetPolygonVertexIndices(int, int, int, const int*) override { ReadOnly(); }
    void SetTextureChannelCount(int) override { ReadOnly(); }
    void SetTextureCoordinateCount(int, int) override { ReadOnly(); }
    void SetPolygonTextureCoordinateIndices(int, int, int, int, const int*) override { ReadOnly(); }
    void SetTextureCoordinates(int, int, int, const Vector*) override { ReadOnly(); }
    void SetPolygonAttribute(int, int) override { ReadOnly(); }

private:
    [[noreturn]] static void ReadOnly() { throw std::logic_error("UncheckedPolygonMesh is read-only"); }
    [[noreturn]] static void Absent(const char* what)
    {
        throw std::logic_error(std::string("UncheckedPolygonMesh has no ") + what);
    }

    std::vector<Vector> positions_;
    std::vector<int> offsets_; // polygon p's corners are corners_[offsets_[p] .. offsets_[p + 1])
    std::vector<int> corners_;
};

} // namespace Talvor::Testing
