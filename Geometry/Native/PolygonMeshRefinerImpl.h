#pragma once
// The refinement behind PolygonMeshRefiner: OpenSubdiv's topology refiner, patch table and patch map, and
// the data of the finest level (positions, face-varying texture coordinates per channel, optional limit
// positions, unit tangents and unit normals per finest-level vertex). Only the refiner's sources and tests
// include this header.
//
// Invariant: refinedVertices_ holds one element per finest-level vertex and every channel of
// refinedTextureCoordinates_ one per finest-level face-varying value of that channel.

#include "Geometry/Native/PolygonMeshRefiner.h"

#include <opensubdiv/far/patchMap.h>
#include <opensubdiv/far/patchTable.h>
#include <opensubdiv/far/ptexIndices.h>
#include <opensubdiv/far/topologyRefiner.h>

#include <cstdint>
#include <memory>
#include <vector>

// The evaluation entry points take the location steps inline (apart, their calls cost more than the
// patch lookup itself on large batches); their failure reports stay out of line.
#if defined(__GNUC__)
#define TALVOR_REFINER_INLINE_CALLS [[gnu::flatten]]
#define TALVOR_REFINER_COLD [[gnu::cold, gnu::noinline]]
#else
#define TALVOR_REFINER_INLINE_CALLS
#define TALVOR_REFINER_COLD
#endif

namespace Talvor::Geometry
{

// What a refinement was built from besides the vertex positions; Update rebuilds when it differs.
struct RefinerTopology
{
    int vertexCount = 0;
    std::vector<int> faceSizes;
    std::vector<int> faceVertexIndices;
    // One entry per texture channel, empty unless texture coordinates are refined.
    std::vector<int> channelValueCounts;
    std::vector<std::vector<int>> channelValueIndices;
};

template <typename T>
struct PolygonMeshRefiner<T>::PtexIndexTable
{
    explicit PtexIndexTable(const OpenSubdiv::Far::TopologyRefiner& topologyRefiner)
        : refiner(&topologyRefiner), ptexIndices(topologyRefiner)
    {
        const int faceCount = topologyRefiner.GetLevel(0).GetNumFaces();
        firstPtexFaces.resize(static_cast<std::size_t>(faceCount) + 1);
        for (int f = 0; f < faceCount; ++f)
            firstPtexFaces[f] = ptexIndices.GetFaceId(f);
        firstPtexFaces[faceCount] = ptexIndices.GetNumFaces();
    }

    const OpenSubdiv::Far::TopologyRefiner* refiner; // held by the RefinerImpl, not owned
    OpenSubdiv::Far::PtexIndices ptexIndices;
    // The first ptex face of every coarse face and then the ptex face count, so that a face's ptex count
    // is the difference of two neighbours: one memory access per lookup.
    std::vector<int> firstPtexFaces;
};

template <typename T>
class PolygonMeshRefiner<T>::RefinerImpl
{
public:
    using Handle = OpenSubdiv::Far::PatchTable::PatchHandle;

    // A source of finest-level vertex data and the value its weighted elements are added to.
    struct Pair
    {
        Span<const Vector> source;
        Vector* destination;
    };

    RefinerImpl(const IPolygonMeshT<T>& mesh, const Settings& settings);
    // The same from the topology the caller has already read from the mesh.
    RefinerImpl(const IPolygonMeshT<T>& mesh, const Settings& settings, RefinerTopology topology);
    RefinerImpl(const RefinerImpl&) = delete;
    RefinerImpl& operator=(const RefinerImpl&) = delete;
    ~RefinerImpl();

    // Recomputes positions, texture coordinates and the wanted limit data from the mesh, whose topology
    // must be the one the refinement was built from. Throws and keeps the previous data on failure.
    void Update(const IPolygonMeshT<T>& mesh, bool textureCoordinates, bool limitTangents, bool limitNormals,
                bool limitPositions);
    void ClearRefinedData();
    // True when the mesh has the topology the refinement was built from (read without allocating).
    bool HasTopologyOf(const IPolygonMeshT<T>& mesh, bool textureCoordinates);

    // Adds the finest-level data of each pair at the coarse point to its destination; the refined position
    // (may be null) receives the finest-level face and the point's coordinates in it.
    void EvaluateSurfacePosition(const SurfacePosition& coarsePoint, Span<const Pair> pairs,
                                 const PtexIndexTable& ptexIndexTable, SurfacePosition* resultSurfacePosition) const;
    // destinations: position, du, dv for one source; for three sources S0, S1, S2: S0, S1, S2 at the
    // point, then S0's du and dv.
    void EvaluateSurfacePositionWithDerivatives(const SurfacePosition& coarsePoint,
                                                Span<const Span<const Vector>> sources,
                                                Span<Vector* const> destinations,
                                                const PtexIndexTable& ptexIndexTable) const;
    Vector GetRefinedTextureCoordinate(const SurfacePosition& coarsePoint, int textureChannel,
                                       const PtexIndexTable& ptexIndexTable) const;
    void GetRefinedTrianglePoint(const TriangleSurfacePosition& coarsePoint, Vector* point,
                                 TriangleSurfacePosition* refinedPosition) const;
    Vector GetRefinedTriangleTextureCoordinate(const TriangleSurfacePosition& coarsePoint, int textureChannel) const;
    void CopyToMesh(IPolygonMeshT<T>& mesh, bool copyTextureChannels) const;
    void CopyTextureChannelToMesh(IPolygonMeshT<T>& mesh, int channel) const;
    void WriteObj(std::ostream& stream) const;

    Span<const Vector> GetRefinedVertices() const { return refinedVertices_; }
    Span<const Vector> GetLimitPositions() const { return limitPositions_; }
    Span<const Vector> GetLimitDu() const { return limitDu_; }
    Span<const Vector> GetLimitDv() const { return limitDv_; }
    Span<const Vector> GetLimitNormals() const { return limitNormals_; }
    // One span per refined texture channel; empty unless texture coordinates are refined.
    const std::vector<std::vector<Vector>>& GetRefinedTextureCoordinates() const { return refinedTextureCoordinates_; }
    bool HasLimitNormals() const { return !limitNormals_.empty(); }
    bool HasLimitTangents() const { return !limitDu_.empty() && !limitDv_.empty(); }

    const OpenSubdiv::Far::TopologyRefiner& GetTopologyRefiner() const { return *refiner_; }
    const OpenSubdiv::Far::PatchTable& GetPatchTable() const { return *patchTable_; }
    const RefinerTopology& GetTopology() const { return topology_; }

private:
public:
    struct Location;

private:
    // Read the mesh's positions and texture coordinates into coarseVertices_ and coarseTextureCoordinates_.
    void ReadVertices(const IPolygonMeshT<T>& mesh);
    void ReadTextureChannel(const IPolygonMeshT<T>& mesh, int textureChannel, int refinedChannelCount);
    // Refine what was read; they neither read the mesh nor throw once the buffers have their sizes.
    void InterpolateVertices();
    void InterpolateTextureChannel(int textureChannel);
    void ComputeLimitData(bool tangents, bool normals, bool positions);
    // The patch under the coarse point, or no handle when the point lies on no patch.
    Location Locate(const SurfacePosition& coarsePoint, const PtexIndexTable& ptexIndexTable) const;
    OpenSubdiv::Far::ConstIndexArray GetPatchVertices(const Handle& handle) const;
    void RequireLoop() const;
    void RequireTextureChannel(int textureChannel) const;

    std::unique_ptr<OpenSubdiv::Far::TopologyRefiner> refiner_;
    std::unique_ptr<OpenSubdiv::Far::PatchTable> patchTable_;
    std::unique_ptr<OpenSubdiv::Far::PatchMap> patchMap_;
    // Where the finest level starts in the patch table's vertex indices.
    int patchVertexOffset_ = 0;
    std::vector<Vector> refinedVertices_;
    std::vector<std::vector<Vector>> refinedTextureCoordinates_;
    std::vector<Vector> limitPositions_;
    std::vector<Vector> limitDu_;
    std::vector<Vector> limitDv_;
    std::vector<Vector> limitNormals_;
    RefinerTopology topology_;
    // Kept between updates so that refreshing the data allocates nothing.
    std::vector<Vector> coarseVertices_;
    std::vector<std::vector<Vector>> coarseTextureCoordinates_;
    std::vector<Vector> intermediate_;
    std::vector<int> polygonScratch_;
};

// Where a coarse point lies on the finest level: the patch (null when it lies on none) and the point's
// ptex face and coordinates.
template <typename T>
struct PolygonMeshRefiner<T>::RefinerImpl::Location
{
    const Handle* handle = nullptr;
    int ptexFace = -1;
    Matrix<2, 1, T> uv{T(0), T(0)};
};

// A coarse point in ptex terms. valid is false when the point lies outside the coarse mesh: a face index
// outside it, a sub-quad the face does not have, or coordinates outside [0, 1] after the sub-quad is
// taken off (faceIndex is -1 for a face outside the mesh).
template <typename T>
struct PtexCoordinate
{
    int faceIndex = -1;
    Matrix<2, 1, T> uv{T(0), T(0)};
    bool valid = false;
};

// Whether (u, v), both in [0, 1], lie in the triangle of the weights (1 - u - v, u, v); the slack admits
// points on the far edge that rounding put just past it.
inline bool IsInsideLoopTriangle(float u, float v)
{
    return static_cast<double>(u) + static_cast<double>(v) <= 1.0 + 1e-6;
}

template <typename T>
PtexCoordinate<T> GetPtexCoordinate(const typename PolygonMeshRefiner<T>::PtexIndexTable& ptexIndexTable,
                                    const SurfacePosition& coarsePoint);

// Reads the topology of the mesh as the refiner uses it; the texture channels only when wanted.
template <typename T>
RefinerTopology ReadRefinerTopology(const IPolygonMeshT<T>& mesh, bool textureCoordinates);

} // namespace Talvor::Geometry
