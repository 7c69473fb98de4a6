#pragma once
// Test support: the geometry library's mesh interface over a host polygon mesh that the caller keeps
// alive. Polygons are host faces (dead ones included, without triangles), texture channel c is host map
// channel c + 1 (host map 0, the vertex colours, is kept when channels change), the polygon attribute is
// the host material id, and there are no data channels. The storage rules of the interface hold (see
// PolygonMeshConformance.h): flat corner lists run on across polygons and are re-split by new counts,
// corners written beyond the last polygon wait for their counts. The triangulation is the host faces'
// own; vertex normals are the normalised sums of the live faces' normals, (1, 0, 0) where they add up to
// nothing. Derived data is rebuilt on first read after a write through the interface; after changing the
// host mesh directly, call Changed(). Reads are safe from several threads at once.

#include "Plugins/Autodesk/Max/IMaxPolygonMesh.h"

#include "Geometry/Native/IPolygonMeshT.h"
#include "Testing/Geometry/LazyDerivedData.h"
#include "Testing/Geometry/LazyRayTracingScene.h"

#include <mnmesh.h>

#include <vector>

namespace Talvor::Testing
{

class HostPolygonMesh final : public Plugins::Autodesk::Max::IMaxPolygonMesh
{
public:
    explicit HostPolygonMesh(MNMesh& mesh);
    HostPolygonMesh(const HostPolygonMesh&) = delete;
    HostPolygonMesh& operator=(const HostPolygonMesh&) = delete;
    ~HostPolygonMesh() = default;

    MNMesh& GetMNMesh() const override { return mesh_; }
    // Forgets the derived data after the host mesh changed behind the interface.
    void Changed();

    int GetVertexCount() const override;
    void SetVertexCount(int count) override;
    void GetVertexPositions(int first, int count, Vector* out) const override;
    Geometry::VertexPositionView<float> GetVertexPositionView() const override;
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
    void SetPolygonAttribute(int polygon, int value) override;
    int GetDataChannelCount() const override;
    // Throws std::out_of_range: the mesh has no data channels.
    void GetPolygonDataValues(int polygon, int channel, int firstCorner, int count, Vector* out) const override;
    void GetVertexNormals(int first, int count, Vector* out) const override;

    void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const override;
    void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                 Geometry::PolygonMeshQueryContextT<float>* context) const override;

    bool IsMirrored() const override;
    RayTracing::Scene<float>* GetScene() const override;

private:
    struct Derived
    {
        std::vector<int> triangleVertices; // three per triangle
        std::vector<int> triangleCorners;  // three per triangle: corners of its polygon
        std::vector<int> trianglePolygons;
        std::vector<Vector> vertexNormals;
    };

    const Derived& GetDerived() const;
    Derived Derive() const;
    // The texture channel's map, made to hold one map face per polygon of the polygon's degree.
    MNMap& ChannelMap(int channel);
    const MNMap& ChannelMap(int channel) const;

    MNMesh& mesh_;
    std::vector<int> pendingCorners_; // written beyond the last polygon's corners, waiting for counts
    LazyDerivedData<Derived> derived_;
    LazyRayTracingScene<float> scene_;
};

} // namespace Talvor::Testing
