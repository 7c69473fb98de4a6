#pragma once
// Test support: a complete IPolygonMeshT held in memory, float and double. Polygons keep one flat list of
// corner vertex indices split by their corner counts; texture channels and data channels keep flat lists
// of the same corners. Storage rules the mesh algorithms rely on:
//   - SetPolygonCount keeps existing polygons, gives added ones cornerCount corners; (0, 0) empties.
//   - SetPolygonVertexCounts re-splits the flat lists, whose entries keep their order.
//   - SetPolygonVertexIndices and SetPolygonTextureCoordinateIndices may run on into the next polygons,
//     and past the last corner (the list grows until the counts arrive).
//   - SetTextureChannelCount keeps the lower channels; SetTextureCoordinateCount keeps the coordinates.
// The triangulation (a fan from each polygon's first corner, in corner order) and the vertex normals
// (area-weighted polygon normals, normalised) are derived on first read after a change; reads are safe
// from several threads at once. Every index is checked: out of range throws std::out_of_range.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Testing/Geometry/LazyDerivedData.h"
#include "Testing/Geometry/LazyRayTracingScene.h"

#include <array>
#include <vector>

namespace Talvor::Testing
{

template <typename T>
class InMemoryPolygonMeshT final : public Geometry::IPolygonMeshT<T>
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;

    InMemoryPolygonMeshT() = default;
    // Vertices and polygons given as lists of vertex indices.
    InMemoryPolygonMeshT(std::vector<Vector> positions, const std::vector<std::vector<int>>& polygons);
    // A copy derives its own triangulation, normals and scene.
    InMemoryPolygonMeshT(const InMemoryPolygonMeshT& other) = default;
    InMemoryPolygonMeshT& operator=(const InMemoryPolygonMeshT& other) = default;
    ~InMemoryPolygonMeshT() = default;

    int GetVertexCount() const override;
    void SetVertexCount(int count) override;
    void GetVertexPositions(int first, int count, Vector* out) const override;
    Geometry::VertexPositionView<T> GetVertexPositionView() const override;
    void SetVertexPositions(int first, int count, const Vector* in) override;

    int GetTriangleCount() const override;
    void GetTriangleVertexIndices(int first, int count, int* out) const override;
    std::array<int, 3> GetTriangleTextureCoordinateIndices(int channel, int triangle) const override;
    void GetTrianglePolygonIndices(int first, int count, int* out) const override;

    int GetPolygonCount() const override;
    void SetPolygonCount(int count, int cornerCount) override;
    int GetPolygonVertexCount(int polygon) const override;
    void SetPolygonVertexCounts(Span<const int> counts, int firstPolygon) override;
    void GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const override;
    void SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in) override;

    int GetTextureChannelCount() const override;
    void SetTextureChannelCount(int count) override;
    bool HasTextureChannel(int channel) const override;
    int GetTextureCoordinateCount(int channel) const override;
    void SetTextureCoordinateCount(int channel, int count) override;
    int GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const override;
    void SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                            const int* in) override;
    void GetTextureCoordinates(int channel, int first, int count, Vector* out) const override;
    void SetTextureCoordinates(int channel, int first, int count, const Vector* in) override;

    bool HasPolygonAttribute() const override;
    int GetPolygonAttribute(int polygon) const override;
    // Gives the mesh the attribute (0 on every other polygon) when it has none yet.
    void SetPolygonAttribute(int polygon, int value) override;
    int GetDataChannelCount() const override;
    void GetPolygonDataValues(int polygon, int channel, int firstCorner, int count, Vector* out) const override;
    void GetVertexNormals(int first, int count, Vector* out) const override;

    void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const override;
    // The vertex normals of the corners' vertices; the context is not used.
    void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                 Geometry::PolygonMeshQueryContextT<T>* context) const override;

    bool IsMirrored() const override;
    RayTracing::Scene<T>* GetScene() const override;

    // Set-up beyond the interface.
    void SetMirrored(bool mirrored);
    // Removes the per-polygon attribute.
    void ClearPolygonAttribute();
    // Data channels below the new count keep their values; new channels start at zero.
    void SetDataChannelCount(int count);
    void SetPolygonDataValues(int polygon, int channel, int firstCorner, int count, const Vector* in);

private:
    struct TextureChannel
    {
        std::vector<Vector> coordinates;
        std::vector<int> cornerIndices; // one per flat corner
    };

    // Everything the mesh is; derived data is rebuilt from it.
    struct Storage
    {
        std::vector<Vector> positions;
        std::vector<int> cornerCounts;
        std::vector<int> cornerOffsets{0}; // polygon p's corners start at cornerOffsets[p]; one more entry
        std::vector<int> corners;          // may be longer than cornerOffsets.back() while counts arrive
        std::vector<TextureChannel> textureChannels;
        bool hasAttribute = false;
        std::vector<int> attributes;
        std::vector<std::vector<Vector>> dataChannels; // one value per flat corner
        bool mirrored = false;
    };

    struct Derived
    {
        std::vector<int> triangleCorners; // three flat-corner slots per triangle
        std::vector<int> trianglePolygons;
        std::vector<Vector> vertexNormals;
    };

    int CornerSlot(int polygon, int corner) const;
    // growOnly leaves longer lists as they are.
    void ResizeCornerLists(std::size_t size, bool growOnly);
    // keepWritten keeps corner-list entries beyond the new corner total (written ahead of their counts).
    void RebuildOffsets(bool keepWritten = false);
    void Changed();
    const Derived& GetDerived() const;
    Derived Derive() const;

    Storage storage_;
    LazyDerivedData<Derived> derived_;
    LazyRayTracingScene<T> scene_; // built on the first GetScene after a change
};

using InMemoryPolygonMesh = InMemoryPolygonMeshT<float>;
using InMemoryPolygonMeshD = InMemoryPolygonMeshT<double>;

} // namespace Talvor::Testing
