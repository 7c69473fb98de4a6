/*
 * Passes mesh operations through to a wrapped mesh, first telling a virtual hook which operation
 * is coming and with which leading int arguments. A derived class can watch all calls by
 * overriding the hook, or replace single operations by overriding them. An operation replaced in
 * that way no longer reaches the hook unless the override calls the base. The second class uses
 * this to answer the three normal queries from a list of its own, while topology and positions
 * still come from the wrapped mesh.
 */
#pragma once
// Test support: a mesh that forwards every operation to another one, so that a test can replace single
// operations (normals, mirroring) by deriving from it or watch the calls that pass (CountingPolygonMesh.h),
// and one such mesh with settable vertex normals.

#include "Geometry/Native/IPolygonMeshT.h"

#include <array>
#include <vector>

namespace Talvor::Testing
{

// The operations of the mesh interface, one name each.
enum class MeshCall
{
    // The values run from 0 without gaps and serve as array indices in the counting mesh, so a new
    // operation belongs before Count and gets no explicit value.
    GetVertexCount,
    SetVertexCount,
    GetVertexPositions,
    GetVertexPositionView,
    SetVertexPositions,
    GetTriangleCount,
    GetTriangleVertexIndices,
    GetTriangleTextureCoordinateIndices,
    GetTrianglePolygonIndices,
    GetPolygonCount,
    SetPolygonCount,
    GetPolygonVertexCount,
    SetPolygonVertexCounts,
    GetPolygonVertexIndices,
    SetPolygonVertexIndices,
    GetTextureChannelCount,
    SetTextureChannelCount,
    HasTextureChannel,
    GetTextureCoordinateCount,
    SetTextureCoordinateCount,
    GetPolygonTextureCoordinateIndex,
    SetPolygonTextureCoordinateIndices,
    GetTextureCoordinates,
    SetTextureCoordinates,
    HasPolygonAttribute,
    GetPolygonAttribute,
    SetPolygonAttribute,
    GetDataChannelCount,
    GetPolygonDataValues,
    GetVertexNormals,
    GetTriangleCornerNormals,
    GetPolygonCornerNormals,
    IsMirrored,
    GetScene,
    // Not an operation: its value is the number of names above it and gives the size of
    // per-operation arrays.
    Count
};

// Forwarding is one level deep: the wrapped mesh knows nothing of the wrapper, so calls it makes
// on itself are neither announced nor answered by overrides in a derived class.
template <typename T>
class ForwardingPolygonMeshT : public Geometry::IPolygonMeshT<T>
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;

    // The wrapped mesh must outlive the wrapper.
    explicit ForwardingPolygonMeshT(Geometry::IPolygonMeshT<T>& mesh) : mesh_(mesh) {}
    virtual ~ForwardingPolygonMeshT() = default;

    int GetVertexCount() const override
    {
        // The hook runs before the wrapped mesh sees the arguments, so a call that is then refused
        // with an exception has already been announced.
        Announce(MeshCall::GetVertexCount);
        return mesh_.GetVertexCount();
    }
    void SetVertexCount(int count) override
    {
        Announce(MeshCall::SetVertexCount, count);
        mesh_.SetVertexCount(count);
    }
    void GetVertexPositions(int first, int count, Vector* out) const override
    {
        // Output pointers are not announced; the hook gets the int arguments only.
        Announce(MeshCall::GetVertexPositions, first, count);
        mesh_.GetVertexPositions(first, count, out);
    }
    // Announced once, when the view is fetched. Positions read through the view afterwards go
    // straight to memory and stay unseen by the hook, and an override of GetVertexPositions does
    // not change them.
    Geometry::VertexPositionView<T> GetVertexPositionView() const override
    {
        Announce(MeshCall::GetVertexPositionView);
        return mesh_.GetVertexPositionView();
    }
    void SetVertexPositions(int first, int count, const Vector* in) override
    {
        Announce(MeshCall::SetVertexPositions, first, count);
        mesh_.SetVertexPositions(first, count, in);
    }
    int GetTriangleCount() const override
    {
        Announce(MeshCall::GetTriangleCount);
        return mesh_.GetTriangleCount();
    }
    void GetTriangleVertexIndices(int first, int count, int* out) const override
    {
        Announce(MeshCall::GetTriangleVertexIndices, first, count);
        mesh_.GetTriangleVertexIndices(first, count, out);
    }
    std::array<int, 3> GetTriangleTextureCoordinateIndices(int channel, int triangle) const override
    {
        Announce(MeshCall::GetTriangleTextureCoordinateIndices, channel, triangle);
        return mesh_.GetTriangleTextureCoordinateIndices(channel, triangle);
    }
    void GetTrianglePolygonIndices(int first, int count, int* out) const override
    {
        Announce(MeshCall::GetTrianglePolygonIndices, first, count);
        mesh_.GetTrianglePolygonIndices(first, count, out);
    }
    int GetPolygonCount() const override
    {
        Announce(MeshCall::GetPolygonCount);
        return mesh_.GetPolygonCount();
    }
    void SetPolygonCount(int count, int cornerCount) override
    {
        Announce(MeshCall::SetPolygonCount, count, cornerCount);
        mesh_.SetPolygonCount(count, cornerCount);
    }
    int GetPolygonVertexCount(int polygon) const override
    {
        Announce(MeshCall::GetPolygonVertexCount, polygon);
        return mesh_.GetPolygonVertexCount(polygon);
    }
    void SetPolygonVertexCounts(Span<const int> counts, int firstPolygon) override
    {
        // The span is announced by its length, followed by the first polygon: three counts written
        // from polygon 5 on give the arguments 3, 5, 0.
        Announce(MeshCall::SetPolygonVertexCounts, counts.size(), firstPolygon);
        mesh_.SetPolygonVertexCounts(counts, firstPolygon);
    }
    void GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const override
    {
        Announce(MeshCall::GetPolygonVertexIndices, polygon, firstCorner, count);
        mesh_.GetPolygonVertexIndices(polygon, firstCorner, count, out);
    }
    void SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in) override
    {
        Announce(MeshCall::SetPolygonVertexIndices, polygon, firstCorner, count);
        mesh_.SetPolygonVertexIndices(polygon, firstCorner, count, in);
    }
    int GetTextureChannelCount() const override
    {
        Announce(MeshCall::GetTextureChannelCount);
        return mesh_.GetTextureChannelCount();
    }
    void SetTextureChannelCount(int count) override
    {
        Announce(MeshCall::SetTextureChannelCount, count);
        mesh_.SetTextureChannelCount(count);
    }
    bool HasTextureChannel(int channel) const override
    {
        Announce(MeshCall::HasTextureChannel, channel);
        return mesh_.HasTextureChannel(channel);
    }
    int GetTextureCoordinateCount(int channel) const override
    {
        Announce(MeshCall::GetTextureCoordinateCount, channel);
        return mesh_.GetTextureCoordinateCount(channel);
    }
    void SetTextureCoordinateCount(int channel, int count) override
    {
        Announce(MeshCall::SetTextureCoordinateCount, channel, count);
        mesh_.SetTextureCoordinateCount(channel, count);
    }
    int GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const override
    {
        Announce(MeshCall::GetPolygonTextureCoordinateIndex, channel, polygon, corner);
        return mesh_.GetPolygonTextureCoordinateIndex(channel, polygon, corner);
    }
    void SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                            const int* in) override
    {
        // There are four int arguments and the hook takes three, so count is left out: channel 0,
        // polygon 2, firstCorner 1, count 3 is announced as 0, 2, 1.
        Announce(MeshCall::SetPolygonTextureCoordinateIndices, channel, polygon, firstCorner);
        mesh_.SetPolygonTextureCoordinateIndices(channel, polygon, firstCorner, count, in);
    }
    void GetTextureCoordinates(int channel, int first, int count, Vector* out) const override
    {
        Announce(MeshCall::GetTextureCoordinates, channel, first, count);
        mesh_.GetTextureCoordinates(channel, first, count, out);
    }
    void SetTextureCoordinates(int channel, int first, int count, const Vector* in) override
    {
        Announce(MeshCall::SetTextureCoordinates, channel, first, count);
        mesh_.SetTextureCoordinates(channel, first, count, in);
    }
    bool HasPolygonAttribute() const override
    {
        Announce(MeshCall::HasPolygonAttribute);
        return mesh_.HasPolygonAttribute();
    }
    int GetPolygonAttribute(int polygon) const override
    {
        Announce(MeshCall::GetPolygonAttribute, polygon);
        return mesh_.GetPolygonAttribute(polygon);
    }
    void SetPolygonAttribute(int polygon, int value) override
    {
        Announce(MeshCall::SetPolygonAttribute, polygon, value);
        mesh_.SetPolygonAttribute(polygon, value);
    }
    int GetDataChannelCount() const override
    {
        Announce(MeshCall::GetDataChannelCount);
        return mesh_.GetDataChannelCount();
    }
    void GetPolygonDataValues(int polygon, int channel, int firstCorner, int count, Vector* out) const override
    {
        // Here too the fourth int, count, is dropped from the announcement but still passed on to
        // the mesh.
        Announce(MeshCall::GetPolygonDataValues, polygon, channel, firstCorner);
        mesh_.GetPolygonDataValues(polygon, channel, firstCorner, count, out);
    }
    void GetVertexNormals(int first, int count, Vector* out) const override
    {
        Announce(MeshCall::GetVertexNormals, first, count);
        mesh_.GetVertexNormals(first, count, out);
    }
    void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const override
    {
        Announce(MeshCall::GetTriangleCornerNormals, triangle, firstCorner, count);
        mesh_.GetTriangleCornerNormals(triangle, firstCorner, count, out);
    }
    // The query context goes to the wrapped mesh untouched and is not part of the announcement.
    void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                 Geometry::PolygonMeshQueryContextT<T>* context) const override
    {
        Announce(MeshCall::GetPolygonCornerNormals, polygon, firstCorner, count);
        mesh_.GetPolygonCornerNormals(polygon, firstCorner, count, out, context);
    }
    bool IsMirrored() const override
    {
        Announce(MeshCall::IsMirrored);
        return mesh_.IsMirrored();
    }
    // The scene is the one of the wrapped mesh, so it does not reflect operations that a derived
    // class replaces.
    RayTracing::Scene<T>* GetScene() const override
    {
        Announce(MeshCall::GetScene);
        return mesh_.GetScene();
    }

protected:
    // Runs before each operation is passed on, with its first three int arguments (unused ones 0).
    virtual void BeforeForwarding(MeshCall /*call*/, int /*a*/, int /*b*/, int /*c*/) const {}

private:
    // The defaults supply the zeros for unused arguments, so each operation names just the ints it
    // has. Being the one place that calls the hook, it keeps the order call, a, b, c the same for
    // all operations.
    void Announce(MeshCall call, int a = 0, int b = 0, int c = 0) const { BeforeForwarding(call, a, b, c); }

    // Held by reference and not owned. A const wrapper can still reach the mesh through it, since
    // constness does not extend to what a reference refers to.
    Geometry::IPolygonMeshT<T>& mesh_;
};

// A forwarding mesh whose vertex normals (and so its corner normals) are set by the test, one per vertex.
template <typename T>
class VertexNormalsMeshT final : public ForwardingPolygonMeshT<T>
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;

    // The list is taken over without comparing its length with the vertex count; a list that is
    // too short shows up as std::out_of_range at the first query that needs a missing entry.
    VertexNormalsMeshT(Geometry::IPolygonMeshT<T>& mesh, std::vector<Vector> normals)
        : ForwardingPolygonMeshT<T>(mesh), normals_(std::move(normals))
    {
    }

    // Answered from the list alone, without the hook or the wrapped mesh. A negative index turns
    // into a huge unsigned one in the cast, so at() throws for it as for one past the end.
    void GetVertexNormals(int first, int count, Vector* out) const override
    {
        for (int i = 0; i < count; ++i)
            out[i] = normals_.at(static_cast<std::size_t>(first + i));
    }
    // Corner normals follow the vertices: with corners 7, 2, 5, firstCorner 1 and count 2, the
    // normals of vertices 2 and 5 are written. The caller keeps firstCorner + count within 3, the
    // size of the local array.
    void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const override
    {
        int corners[3];
        // All three indices are fetched whatever part is wanted, which is why the loop adds
        // firstCorner. The call needs this-> because the base class depends on T.
        this->GetTriangleVertexIndices(triangle, 1, corners);
        for (int i = 0; i < count; ++i)
            out[i] = normals_.at(static_cast<std::size_t>(corners[firstCorner + i]));
    }
    // The context is unused, because the normals need no computing.
    void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                 Geometry::PolygonMeshQueryContextT<T>*) const override
    {
        std::vector<int> corners(static_cast<std::size_t>(count));
        // Only the requested corners are fetched, so corners[0] is already the corner firstCorner
        // and the loop must not add it again, unlike the triangle version above.
        this->GetPolygonVertexIndices(polygon, firstCorner, count, corners.data());
        for (int i = 0; i < count; ++i)
            out[i] = normals_.at(static_cast<std::size_t>(corners[static_cast<std::size_t>(i)]));
    }

private:
    // Indexed by vertex, not by corner: corners that share a vertex share its normal.
    std::vector<Vector> normals_;
};

} // namespace Talvor::Testing
