#pragma once
// Uniform subdivision of a coarse IPolygonMeshT (Loop when every polygon is a triangle, Catmull-Clark
// otherwise) and evaluation on the finest level, whose faces are linear patches. The refiner copies what
// it needs and keeps no reference to the mesh. Queries only read the refiner and may run concurrently;
// construction and Update must not overlap any other call on the same refiner.
//
// Failures are assertions (std::logic_error carrying the failed expression or the stated message); a mesh
// without vertices or a refinement level of 0 is std::invalid_argument.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/SurfacePosition.h"
#include "Geometry/Native/TriangleSurfacePosition.h"
#include "NativeTools/Span.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace Talvor::Geometry
{

template <typename T>
class PolygonMeshRefiner
{
public:
    using Vector = Matrix<3, 1, T>;

    struct Settings
    {
        int level = 1;                   // only level & 0xF is used
        bool textureCoordinates = false; // refine every texture channel as a face-varying channel
        bool limitTangents = false;
        bool limitNormals = false;
        bool limitPositions = false;
        int boundaryInterpolation = 2; // 0 none, 1 edge only, else edge and corner
        int faceVaryingInterpolation =
            5; // 0 none, 1 corners only, 2 corners + 1, 3 corners + 2, 4 boundaries, else all
        bool chaikinCreasing = false;
        bool smoothTriangles = false;
    };

    class RefinerImpl;
    struct PtexIndexTable;

    // Refines the mesh. Throws std::invalid_argument for a mesh without vertices or a level whose low four
    // bits are 0, std::logic_error "refiner_" when the topology is refused (for example no polygons).
    PolygonMeshRefiner(const IPolygonMeshT<T>& mesh, const Settings& settings);
    PolygonMeshRefiner(const PolygonMeshRefiner&) = delete;
    PolygonMeshRefiner& operator=(const PolygonMeshRefiner&) = delete;
    virtual ~PolygonMeshRefiner();

    // Recomputes the refined data from the mesh; rebuilds the refinement when the topology (polygon vertex
    // indices, polygon sizes, vertex count, texture channels and their indices) differs from the last
    // rebuild. A failed rebuild throws and leaves the refiner as it was.
    void Update(const IPolygonMeshT<T>& mesh);

    // The point on the finest level at a coarse surface position. A position outside the coarse mesh
    // throws std::logic_error "FindPatch failed, ...".
    Vector EvaluateSurfacePosition(const SurfacePosition& coarsePoint) const;
    // Position and unit normal (the interpolated limit normal when kept, else from the derivatives).
    // An invalid position throws std::logic_error "handle".
    void EvaluateSurfacePositionAndNormal(const SurfacePosition& coarsePoint, Vector& position, Vector& normal) const;
    // Position, tangent (the realigned limit tangent when kept, else the unnormalised u derivative) and
    // unit normal. An invalid position throws std::logic_error "handle".
    void EvaluateSurfacePositionAndFrame(const SurfacePosition& coarsePoint, Vector& position, Vector& tangent,
                                         Vector& normal) const;

    // The refined point and the position on the finest-level face (its index is the face index in the
    // mesh CopyToMesh writes); either output may be null.
    void GetRefinedPoint(const SurfacePosition& coarsePoint, Vector* point, SurfacePosition* refinedPosition) const;
    // Per element; an empty output is not wanted, a non-empty one must be as long as the input (checked
    // before anything is written).
    void GetRefinedPoints(Span<const SurfacePosition> coarsePoints, Span<Vector> resultRefinedPoints,
                          Span<SurfacePosition> resultSurfacePositions) const;
    // One refined texture coordinate per point; the result must be exactly as long as the input and the
    // channel one of the refined channels.
    void GetRefinedTextureCoordinates(Span<const SurfacePosition> coarsePoints, int textureChannel,
                                      Span<Vector> resultTextureCoordinates) const;

    // Loop refiners only: coarse points given by triangle and weights (1 - u - v, u, v).
    void GetRefinedTrianglePoint(const TriangleSurfacePosition& coarsePoint, Vector* point,
                                 TriangleSurfacePosition* refinedPosition) const;
    // Invalid points (triangle index < 0) give zero and an empty position, or stay untouched with skipInvalid.
    void GetRefinedTrianglePoints(Span<const TriangleSurfacePosition> coarsePoints, Span<Vector> resultPoints,
                                  Span<TriangleSurfacePosition> resultSurfacePositions, bool skipInvalid) const;
    // The result must be exactly as long as the input.
    void GetRefinedTriangleTextureCoordinates(Span<const TriangleSurfacePosition> coarsePoints, int textureChannel,
                                              Span<Vector> result, bool skipInvalid) const;

    // Replaces the mesh's vertices, polygons and texture channels with the finest level (the refined
    // channels only with copyTextureChannels).
    void CopyToMesh(IPolygonMeshT<T>& mesh, bool copyTextureChannels) const;
    // "v x y z" per finest-level vertex, then "f i j k ... " per face (1-based), each line ended by std::endl.
    void WriteObj(std::ostream& stream) const;

    const Settings& GetSettings() const { return settings_; }
    const RefinerImpl& GetImpl() const { return *impl_; }
    const PtexIndexTable& GetPtexIndexTable() const { return *ptexIndexTable_; }

private:
    Settings settings_;
    std::unique_ptr<RefinerImpl> impl_;
    std::unique_ptr<PtexIndexTable> ptexIndexTable_;
    std::uint64_t topologyHash_ = 0;
};

// The largest corner count of the mesh's polygons, 0 without polygons.
template <typename T>
int GetMaxPolygonVertexCount(const IPolygonMeshT<T>& mesh);

// The corner sub-quad of a triangle holding the point with the barycentric weights, and the bilinear
// (u, v) in it (sub-quad i: corner i, the mid-point towards corner i + 1, the centroid, the mid-point
// towards corner i - 1). Throws std::logic_error when the weights lie outside the triangle so far that the
// conversion has fewer than two roots.
template <typename T>
void GetQuadSubfaceAndUvFromTriangle(const Matrix<3, 1, T>& barycentric, int& subface, Matrix<2, 1, T>& uv);

extern template class PolygonMeshRefiner<float>;
extern template class PolygonMeshRefiner<double>;

} // namespace Talvor::Geometry
