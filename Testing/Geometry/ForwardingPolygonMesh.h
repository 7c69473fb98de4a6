#pragma once
// Test support: a mesh that forwards every operation to another one, so that a test can replace single
// operations (normals, mirroring) by deriving from it, and one such mesh with settable vertex normals.

#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include <vector>

namespace Talvor::Testing
{

template <typename T>
class ForwardingPolygonMeshT : public Geometry::IPolygonMeshT<T>
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;

    // The wrapped mesh must outlive the wrapper.
    explicit ForwardingPolygonMeshT(Geometry::IPolygonMeshT<T>& mesh) : mesh_(mesh) {}
    virtual ~ForwardingPolygonMeshT() = default;

    int GetVertexCount() const override { return mesh_.GetVertexCount(); }
    void SetVertexCount(int count) override { mesh_.SetVertexCount(count); }
    void GetVertexPositions(int first, int count, Vector* out) const override
    {
        mesh_.GetVertexPositions(first, count, out);
    }
    Geometry::VertexPositionView<T> GetVertexPositionView() const override { return mesh_.GetVertexPositionView(); }
    void SetVertexPositions(int first, int count, const Vector* in) override
    {
        mesh_.SetVertexPositions(first, count, in);
    }
    int GetTriangleCount() const override { return mesh_.GetTriangleCount(); }
    void GetTriangleVertexIndices(int first, int count, int* out) const override
    {
        mesh_.GetTriangleVertexIndices(first, count, out);
    }
    std::array<int, 3> GetTriangleTextureCoordinateIndices(int channel, int triangle) const override
    {
        return mesh_.GetTriangleTextureCoordinateIndices(channel, triangle);
    }
    void GetTrianglePolygonIndices(int first, int count, int* out) const override
    {
        mesh_.GetTrianglePolygonIndices(first, count, out);
    }
    int GetPolygonCount() const override { return mesh_.GetPolygonCount(); }
    void SetPolygonCount(int count, int cornerCount) override { mesh_.SetPolygonCount(count, cornerCount); }
    int GetPolygonVertexCount(int polygon) const override { return mesh_.GetPolygonVertexCount(polygon); }
    void SetPolygonVertexCounts(Span<const int> counts, int firstPolygon) override
    {
        mesh_.SetPolygonVertexCounts(counts, firstPolygon);
    }
    void GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const override
    {
        mesh_.GetPolygonVertexIndices(polygon, firstCorner, count, out);
    }
    void SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in) override
    {
        mesh_.SetPolygonVertexIndices(polygon, firstCorner, count, in);
    }
    int GetTextureChannelCount() const override { return mesh_.GetTextureChannelCount(); }
    void SetTextureChannelCount(int count) override { mesh_.SetTextureChannelCount(count); }
    bool HasTextureChannel(int channel) const override { return mesh_.HasTextureChannel(channel); }
    int GetTextureCoordinateCount(int channel) const override { return mesh_.GetTextureCoordinateCount(channel); }
    void SetTextureCoordinateCount(int channel, int count) override { mesh_.SetTextureCoordinateCount(channel, count); }
    int GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const override
    {
        return mesh_.GetPolygonTextureCoordinateIndex(channel, polygon, corner);
    }
    void SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                            const int* in) override
    {
        mesh_.SetPolygonTextureCoordinateIndices(channel, polygon, firstCorner, count, in);
    }
    void GetTextureCoordinates(int channel, int first, int count, Vector* out) const override
    {
        mesh_.GetTextureCoordinates(channel, first, count, out);
    }
    void SetTextureCoordinates(int channel, int first, int count, const Vector* in) override
    {
        mesh_.SetTextureCoordinates(channel, first, count, in);
    }
    bool HasPolygonAttribute() const override { return mesh_.HasPolygonAttribute(); }
    int GetPolygonAttribute(int polygon) const override { return mesh_.GetPolygonAttribute(polygon); }
    void SetPolygonAttribute(int polygon, int value) override { mesh_.SetPolygonAttribute(polygon, value); }
    int GetDataChannelCount() const override { return mesh_.GetDataChannelCount(); }
    void GetPolygonDataValues(int polygon, int channel, int firstCorner, int count, Vector* out) const override
    {
        mesh_.GetPolygonDataValues(polygon, channel, firstCorner, count, out);
    }
    void GetVertexNormals(int first, int count, Vector* out) const override
    {
        mesh_.GetVertexNormals(first, count, out);
    }
    void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const override
    {
        mesh_.GetTriangleCornerNormals(triangle, firstCorner, count, out);
    }
    void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                 Geometry::PolygonMeshQueryContextT<T>* context) const override
    {
        mesh_.GetPolygonCornerNormals(polygon, firstCorner, count, out, context);
    }
    bool IsMirrored() const override { return mesh_.IsMirrored(); }
    RayTracing::Scene<T>* GetScene() const override { return mesh_.GetScene(); }

private:
    Geometry::IPolygonMeshT<T>& mesh_;
};

// A forwarding mesh whose vertex normals (and so its corner normals) are set by the test, one per vertex.
template <typename T>
class VertexNormalsMeshT final : public ForwardingPolygonMeshT<T>
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;

    VertexNormalsMeshT(Geometry::IPolygonMeshT<T>& mesh, std::vector<Vector> normals)
        : ForwardingPolygonMeshT<T>(mesh), normals_(std::move(normals))
    {
    }

    void GetVertexNormals(int first, int count, Vector* out) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = normals_.at(static_cast<std::size_t>(first + i));
    }
    void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const override
    {
        int corners[3];
        this->GetTriangleVertexIndices(triangle, 1, corners);
        for (int i = 0; i < count; ++i)
            out[i] = normals_.at(static_cast<std::size_t>(corners[firstCorner + i]));
    }
    void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                 Geometry::PolygonMeshQueryContextT<T>*) const override
    {
        std::vector<int> corners(static_cast<std::size_t>(count));
        this->GetPolygonVertexIndices(polygon, firstCorner, count, corners.data());
        for (int i = 0; i < count; ++i)
            out[i] = normals_.at(static_cast<std::size_t>(corners[static_cast<std::size_t>(i)]));
    }

private:
    std::vector<Vector> normals_;
};

} // namespace Talvor::Testing
