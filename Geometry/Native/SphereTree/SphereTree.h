#pragma once
// A bounding-sphere hierarchy over the faces of a mesh that finds the face nearest to a point. The tree is
// one flat array: the children of node i are 2i + 1 and 2i + 2, faces are split at the median of their
// first corner's coordinate on x, y and z in turn, and every leaf holds one face. The search is
// approximate: a face replaces the best one found so far only when it is nearer by max(min(0.001, d),
// 0.009901 d), so the distance returned exceeds the true nearest distance by at most that much.
// A built tree never changes; any number of threads may query it while its mesh stays unchanged.
// Float and double, over the tree's own triangle mesh or over the polygons of an IPolygonMeshT (searched as
// fans of triangles from their first corner).

#include "Geometry/Native/Box.h"
#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Talvor::Geometry::SphereTree
{

// A plain triangle mesh: positions, and three vertex indices per triangle.
template <typename T>
struct Mesh
{
    std::vector<Matrix<3, 1, T>> vertices;
    std::vector<std::array<std::size_t, 3>> faces;
};

// Marks inner nodes and nodes that hold no face.
inline constexpr std::size_t NoFace = static_cast<std::size_t>(-1);

template <typename T>
struct Node
{
    Matrix<3, 1, T> center = Matrix<3, 1, T>::Zero();
    T radius = T(0);
    std::size_t faceIndex = NoFace;

    // 2 * nodeIndex + 1 + childIndex; a child index other than 0 or 1 throws std::logic_error.
    static std::size_t GetChildIndex(std::size_t nodeIndex, int childIndex);
};

// The requested precision of a search. Only the fixed margins of the search are implemented, so both fields
// must be -1.
struct DistancePrecision
{
    float maxRelativeError = -1.0f;
    float maxAbsoluteError = -1.0f;
};

// The smallest power of two at or above n; n = 0 throws std::logic_error("n > 0").
std::size_t roundUpToPowerOf2(std::size_t n);

// The search, whichever kind of mesh the tree describes.
template <typename T>
class IDistanceQuery
{
public:
    virtual ~IDistanceQuery() = default;

    // The distance from the point to the nearest face found; closestPoint receives the point on that face and
    // faceIndex the face (a triangle of a Mesh, a polygon of an IPolygonMeshT). When no face is found the
    // distance is +infinity, closestPoint the point itself and faceIndex 0. A precision other than {-1, -1}
    // throws std::logic_error.
    virtual T GetMeshDistance(const Matrix<3, 1, T>& point, const DistancePrecision& precision,
                              Matrix<3, 1, T>& closestPoint, std::size_t& faceIndex) const = 0;
};

// A tree bound to the mesh it describes, which it borrows: the mesh must outlive the tree and keep its
// vertices and faces while the tree is queried.
template <typename MeshT, typename T>
class IDistanceData : public IDistanceQuery<T>
{
public:
    explicit IDistanceData(const MeshT& boundMesh) : mesh(&boundMesh) {}
    IDistanceData(const IDistanceData&) = delete;
    IDistanceData& operator=(const IDistanceData&) = delete;

    const MeshT* const mesh;
};

// MeshT is Mesh<T> or IPolygonMeshT<T>.
template <typename MeshT, typename T>
class DistanceData final : public IDistanceData<MeshT, T>
{
public:
    // Builds the tree over the mesh. Throws std::logic_error for a mesh without faces ("!mesh.faces.empty()",
    // "polygonCount > 0") and for a face corner whose vertex index is not below the vertex count. Polygons
    // with fewer than three corners are left out; when no polygon is left the tree is empty and finds
    // nothing.
    explicit DistanceData(const MeshT& mesh);

    T GetMeshDistance(const Matrix<3, 1, T>& point, const DistancePrecision& precision, Matrix<3, 1, T>& closestPoint,
                      std::size_t& faceIndex) const override;

    // The nodes of the tree over the mesh: 2 * roundUpToPowerOf2(n) - 1 for n faces that are searched.
    static std::vector<Node<T>> CreateTree(const MeshT& mesh);

    const std::vector<Node<T>> nodes;

private:
    struct Built;
    DistanceData(const MeshT& mesh, Built&& built);

    // The box of each node's faces: the search also skips a node whose box lies beyond the search radius,
    // which its sphere alone often does not show (on flat meshes above all). Such a node holds no face that
    // could be taken, so the answers stay those of the spheres alone.
    const std::vector<Box<3, T>> boxes_;
};

extern template struct Node<float>;
extern template struct Node<double>;
extern template class DistanceData<Mesh<float>, float>;
extern template class DistanceData<Mesh<double>, double>;
extern template class DistanceData<IPolygonMeshT<float>, float>;
extern template class DistanceData<IPolygonMeshT<double>, double>;

} // namespace Talvor::Geometry::SphereTree
