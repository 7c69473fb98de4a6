#pragma once
// The abstract polygon mesh (T = float or double) through which the geometry libraries read and write
// meshes. Callers pass only indices in range and never -1 as a count; get operations write exactly count
// elements to an output the caller has sized, set operations read count elements. Read operations must
// be safe to call from several threads at once; writes come from one thread while nobody reads.
//
// The operations keep a fixed order of 56 virtual slots, 22 of them reserved (non-pure, unused). The
// destructor is protected and not virtual so that it takes no slot: meshes are owned and destroyed
// through their concrete type.

#include "Geometry/Native/Matrix.h"
#include "NativeTools/Span.h"

#include <array>
#include <ostream>

namespace Talvor::RayTracing
{
template <typename T>
class Scene;
} // namespace Talvor::RayTracing

namespace Talvor::Geometry
{

template <typename T>
class PolygonMeshQueryContextT;

// All vertex positions at once: stride in bytes between positions, the vertex count and the first
// position's first component. Each stride step starts with the three components of one position in the
// mesh's own element type T.
template <typename T>
struct VertexPositionView
{
    int stride = 0;
    int count = 0;
    const T* data = nullptr;
};

template <typename T>
class IPolygonMeshT
{
public:
    using Vector = Matrix<3, 1, T>;

    virtual void ReservedSlot0() const {}

    virtual int GetVertexCount() const = 0;
    virtual void SetVertexCount(int count) = 0;
    virtual void GetVertexPositions(int first, int count, Vector* out) const = 0;
    virtual VertexPositionView<T> GetVertexPositionView() const = 0;
    virtual void SetVertexPositions(int first, int count, const Vector* in) = 0;

    virtual void ReservedSlot1() const {}
    virtual void ReservedSlot2() const {}

    virtual int GetTriangleCount() const = 0;
    // Three vertex indices per triangle; a triangle polygon's corners come in the polygon's own order.
    virtual void GetTriangleVertexIndices(int first, int count, int* out) const = 0;
    virtual std::array<int, 3> GetTriangleTextureCoordinateIndices(int channel, int triangle) const = 0;
    virtual void GetTrianglePolygonIndices(int first, int count, int* out) const = 0;

    virtual void ReservedSlot3() const {}

    virtual int GetPolygonCount() const = 0;
    // count polygons; existing polygons keep their corners, added ones get cornerCount corners; (0, 0)
    // empties the polygons.
    virtual void SetPolygonCount(int count, int cornerCount) = 0;
    virtual int GetPolygonVertexCount(int polygon) const = 0;
    // Sets the corner counts of polygons firstPolygon on and re-splits the flat corner list, whose
    // entries keep their order.
    virtual void SetPolygonVertexCounts(Span<const int> counts, int firstPolygon) = 0;
    virtual void GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const = 0;
    // Writes count consecutive entries of the flat corner list from that corner on; may run on into the
    // following polygons.
    virtual void SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in) = 0;

    virtual void ReservedSlot4() const {}
    virtual void ReservedSlot5() const {}

    virtual int GetTextureChannelCount() const = 0;
    // Channels below the new count keep their contents; 0 removes them all.
    virtual void SetTextureChannelCount(int count) = 0;
    virtual bool HasTextureChannel(int channel) const = 0;
    virtual int GetTextureCoordinateCount(int channel) const = 0;
    // Resizes the channel's coordinate pool, keeping the existing coordinates.
    virtual void SetTextureCoordinateCount(int channel, int count) = 0;
    virtual int GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const = 0;
    // Like SetPolygonVertexIndices on the channel's flat corner list.
    virtual void SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                                    const int* in) = 0;
    virtual void GetTextureCoordinates(int channel, int first, int count, Vector* out) const = 0;
    virtual void SetTextureCoordinates(int channel, int first, int count, const Vector* in) = 0;

    virtual void ReservedSlot6() const {}
    virtual void ReservedSlot7() const {}
    virtual void ReservedSlot8() const {}

    // Whether the mesh carries the per-polygon integer attribute (such as a material id).
    virtual bool HasPolygonAttribute() const = 0;
    virtual int GetPolygonAttribute(int polygon) const = 0;
    virtual void SetPolygonAttribute(int polygon, int value) = 0;
    virtual int GetDataChannelCount() const = 0;
    virtual void GetPolygonDataValues(int polygon, int channel, int firstCorner, int count, Vector* out) const = 0;
    virtual void GetVertexNormals(int first, int count, Vector* out) const = 0;

    virtual void ReservedSlot9() const {}
    virtual void ReservedSlot10() const {}
    virtual void ReservedSlot11() const {}
    virtual void ReservedSlot12() const {}
    virtual void ReservedSlot13() const {}

    virtual void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const = 0;

    virtual void ReservedSlot14() const {}

    // context is the caller's query context or null, passed through unchanged.
    virtual void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                         PolygonMeshQueryContextT<T>* context) const = 0;

    virtual void ReservedSlot15() const {}

    // When set, surface frames built on the mesh negate their x axis.
    virtual bool IsMirrored() const = 0;

    virtual void ReservedSlot16() const {}
    virtual void ReservedSlot17() const {}
    virtual void ReservedSlot18() const {}
    virtual void ReservedSlot19() const {}
    virtual void ReservedSlot20() const {}
    virtual void ReservedSlot21() const {}

    // The mesh's ray-tracing scene, built over the mesh and committed; null when the mesh offers none.
    virtual RayTracing::Scene<T>* GetScene() const = 0;

protected:
    IPolygonMeshT() = default;
    IPolygonMeshT(const IPolygonMeshT&) = default;
    IPolygonMeshT& operator=(const IPolygonMeshT&) = default;
    ~IPolygonMeshT() = default;
};

// Prints the first count vertex positions (count <= 0 means 3), each as "[ x y z ]" followed by "|", then
// "..." when the mesh has more vertices. Returns the stream.
template <typename T>
std::ostream& PrintVertexPositions(std::ostream& stream, const IPolygonMeshT<T>& mesh, int count);

} // namespace Talvor::Geometry
