/*
 * Answers nearest-surface queries by taking the world point into mesh space, searching a sphere
 * tree there and turning the hit into a point, triangle weights or a surface coordinate. The
 * public queries funnel through FindLocal, which needs the tree that Init or the array constructor
 * builds. In triangle mode the hit is resolved against the private triangle copy, in polygon mode
 * against corner positions that the query context reads from the bound mesh. FindSurfacePositions
 * runs the same single-point query over index ranges that may be processed in parallel.
 */
#include "Geometry/Native/PointDistanceMesh.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/SurfacePositionUtilities.h"
#include "NativeTools/AssertionHandler.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>

namespace Talvor::Geometry
{

// Delegating first gives the members their starting values, among them the counts of -1 that Init
// compares with, before Init runs. If Init throws, the constructor throws too and no object
// remains.
template <typename T>
PointDistanceMesh<T>::PointDistanceMesh(const IPolygonMeshT<T>& mesh, const Transform& transform, bool useTriangles)
    : PointDistanceMesh(transform, useTriangles)
{
    Init(mesh);
}

template <typename T>
PointDistanceMesh<T>::PointDistanceMesh(const Transform& transform, bool useTriangles)
    : useTriangles_(useTriangles), transform_(transform), inverseTransform_(Inverse(transform, true, true))
{
}

// Leaves polygonMesh_ null and both stored counts at -1, so a later Init with a mesh builds a new
// copy and tree instead of keeping these.
template <typename T>
PointDistanceMesh<T>::PointDistanceMesh(Span<const Vector> vertices, const std::vector<Face>& faces,
                                        const Transform& transform)
    : PointDistanceMesh(transform, true)
{
    TALVOR_REQUIRE(!faces.empty(), "");
    auto copy = std::make_shared<SphereTree::Mesh<T>>();
    copy->vertices.assign(vertices.begin(), vertices.end());
    copy->faces.reserve(faces.size());
    for (const Face& face : faces)
        copy->faces.push_back({std::size_t(face[0]), std::size_t(face[1]), std::size_t(face[2])});
    distanceData_ = std::make_shared<SphereTree::DistanceData<SphereTree::Mesh<T>, T>>(*copy);
    // Moving the shared pointer hands over ownership while the mesh itself stays at its address,
    // so the tree built from it above is not left with a stale reference.
    triangleMesh_ = std::move(copy);
}

template <typename T>
void PointDistanceMesh<T>::Init(const IPolygonMeshT<T>& mesh)
{
    const int vertexCount = mesh.GetVertexCount();
    const int faceCount = useTriangles_ ? mesh.GetTriangleCount() : mesh.GetPolygonCount();
    TALVOR_REQUIRE(faceCount > 0, "");

    // Everything new is built aside and taken over only once complete, so that a failure changes nothing and
    // copies keep the mesh and tree they share.
    if (useTriangles_)
    {
        // The stored counts start at -1 and faceCount is above zero here, so a first Init cannot
        // take this exit. Swapping the pointer alone is enough, because triangle-mode queries read
        // triangleMesh_ and distanceData_ and not polygonMesh_.
        if (vertexCount == vertexCount_ && faceCount == faceCount_)
        {
            polygonMesh_ = &mesh;
            return;
        }
        auto copy = std::make_shared<SphereTree::Mesh<T>>();
        // A negative count would turn into a huge size in the cast, so it is treated as zero.
        copy->vertices.resize(static_cast<std::size_t>(std::max(vertexCount, 0)));
        if (vertexCount > 0)
            mesh.GetVertexPositions(0, vertexCount, copy->vertices.data());
        // Three indices per triangle in one flat array: entry 7 becomes corner 1 of face 2, as 7 /
        // 3 is 2 and 7 % 3 is 1.
        std::vector<int> indices(3 * static_cast<std::size_t>(faceCount));
        mesh.GetTriangleVertexIndices(0, faceCount, indices.data());
        copy->faces.resize(static_cast<std::size_t>(faceCount));
        // Sign-extended, so that a negative index becomes one the tree refuses.
        for (std::size_t i = 0; i < indices.size(); ++i)
            copy->faces[i / 3][i % 3] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(indices[i]));
        auto tree = std::make_shared<SphereTree::DistanceData<SphereTree::Mesh<T>, T>>(*copy);
        triangleMesh_ = std::move(copy);
        distanceData_ = std::move(tree);
    }
    else
        distanceData_ = std::make_shared<SphereTree::DistanceData<IPolygonMeshT<T>, T>>(mesh);
    // The steps that can throw lie above. Had the counts been stored before a build that failed,
    // the next call with the same counts would have returned early and kept the old tree.
    polygonMesh_ = &mesh;
    vertexCount_ = vertexCount;
    faceCount_ = faceCount;
}

template <typename T>
const SphereTree::IDistanceQuery<T>& PointDistanceMesh<T>::RequireTree() const
{
    // An object built from a transform alone has no tree until Init succeeds.
    TALVOR_REQUIRE(distanceData_ != nullptr, "");
    return *distanceData_;
}

template <typename T>
T PointDistanceMesh<T>::FindLocal(const Vector& point, Vector& closestLocal, int& faceIndex) const
{
    const SphereTree::IDistanceQuery<T>& tree = RequireTree();
    std::size_t face = 0;
    // The search runs in mesh space and the distance is not scaled back: with a transform that
    // doubles sizes, a point 4 world units from the surface gets the distance 2. Under uneven
    // scaling the face nearest in mesh space need not be the nearest in world space.
    const T distance = tree.GetMeshDistance(inverseTransform_ * point, SphereTree::DistancePrecision{-1.0f, -1.0f},
                                            closestLocal, face);
    faceIndex = static_cast<int>(face);
    return distance;
}

template <typename T>
T PointDistanceMesh<T>::GetClosestPoint(const Vector& point, Vector& closestPoint, int& faceIndex) const
{
    Vector closestLocal;
    const T distance = FindLocal(point, closestLocal, faceIndex);
    closestPoint = transform_ * closestLocal;
    return distance;
}

template <typename T>
TriangleSurfacePosition PointDistanceMesh<T>::GetClosestSurfacePosition(const Vector& point, T* distance) const
{
    // In polygon mode triangleMesh_ is not filled, so the corner lookup below would dereference
    // null.
    if (!useTriangles_)
    {
        ReportAssertionFailure(
            GetAssertionHandler(),
            Log::SourceLocation(__FILE__, "Talvor::Geometry::PointDistanceMesh::GetClosestSurfacePosition", __LINE__),
            nullptr, "");
        // Ends the call even when the assertion handler returns.
        throw std::logic_error("Assert failed");
    }
    TriangleSurfacePosition result;
    Vector closestLocal;
    const T d = FindLocal(point, closestLocal, result.triangleIndex);
    if (distance != nullptr)
        *distance = d;
    // When nothing is found the index is 0, which is still a valid triangle because both ways of
    // building the copy refuse an empty face list.
    const auto& corners = triangleMesh_->faces[static_cast<std::size_t>(result.triangleIndex)];
    const auto& v = triangleMesh_->vertices;
    result.weights =
        GetBarycentricWeights(closestLocal, v[corners[0]], v[corners[1]], v[corners[2]]).template Cast<float>();
    return result;
}

template <typename T>
SurfacePosition PointDistanceMesh<T>::FindSurfacePosition(const Vector& point, PolygonMeshQueryContextT<T>& context,
                                                          Vector& closestPoint, T* distance) const
{
    int face = 0;
    const T d = FindLocal(point, closestPoint, face);
    if (distance != nullptr)
        *distance = d;
    SurfacePosition result;
    // Leaves before the context or the mesh is touched, so a miss returns the default position.
    // The distance has already been written as infinity.
    if (d == std::numeric_limits<T>::infinity())
        return result;
    result.faceIndex = face;
    // Triangle mode ignores the context. Polygon mode loads the face's corners into it,
    // overwriting what the caller had cached there; should Validate return false, the face index
    // stays set and the coordinate keeps its default.
    if (useTriangles_)
    {
        const auto& corners = triangleMesh_->faces[static_cast<std::size_t>(face)];
        const auto& v = triangleMesh_->vertices;
        result.surfaceCoordinate =
            GetTriangleUvCoordinate(closestPoint, v[corners[0]], v[corners[1]], v[corners[2]]).template Cast<float>();
    }
    else if (context.Validate(*polygonMesh_, face, true, false, 0, -1))
        result.surfaceCoordinate =
            GetUvCoordinate(closestPoint, Span<const Vector>(context.cornerPositions), T(0.001)).template Cast<float>();
    return result;
}

template <typename T>
SurfacePosition PointDistanceMesh<T>::FindSurfacePosition(const Vector& point, PolygonMeshQueryContextT<T>& context,
                                                          T* distance) const
{
    Vector closestPoint;
    return FindSurfacePosition(point, context, closestPoint, distance);
}

template <typename T>
std::vector<SurfacePosition> PointDistanceMesh<T>::FindSurfacePositions(Span<const Vector> points, bool serial) const
{
    std::vector<SurfacePosition> result(static_cast<std::size_t>(points.size()));
    if (points.empty())
        return result;
    // Checks for the tree on the calling thread before work is handed out. The empty case has
    // returned by now, so an empty span succeeds even without a tree.
    RequireTree();
    ParallelFor(
        std::size_t(0), result.size(),
        [this, points, &result](std::size_t first, std::size_t last)
        {
            // One context per sub-range: its vectors are rewritten by each polygon query, so
            // threads cannot share it, while the points of one range reuse its storage. Each task
            // writes just its own elements of the presized result, which needs no lock.
            const std::unique_ptr<PolygonMeshQueryContextT<T>> context = MakeQueryContext<T>();
            Vector closestPoint;
            for (std::size_t i = first; i < last; ++i)
                result[i] = FindSurfacePosition(points[static_cast<int>(i)], *context, closestPoint, nullptr);
        },
        serial);
    return result;
}

template <typename T>
Matrix<3, 1, T> GetBarycentricWeights(const Matrix<3, 1, T>& point, const Matrix<3, 1, T>& c0,
                                      const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2)
{
    // A uv of (0.25, 0.5) gives the weights (0.25, 0.25, 0.5). They sum to 1 up to rounding; the
    // first is a remainder and so takes up the rounding of the other two.
    const Matrix<2, 1, T> uv = GetTriangleUvCoordinate(point, c0, c1, c2);
    return Matrix<3, 1, T>(T(1) - uv[0] - uv[1], uv[0], uv[1]);
}

template <typename T>
std::unique_ptr<PolygonMeshQueryContextT<T>> MakeQueryContext()
{
    return std::make_unique<PolygonMeshQueryContextT<T>>();
}

// The member definitions live in this source file, so other sources can link to these two element
// types and no others. The free templates below need instantiations of their own.
template class PointDistanceMesh<float>;
template class PointDistanceMesh<double>;
template Matrix<3, 1, float> GetBarycentricWeights(const Matrix<3, 1, float>&, const Matrix<3, 1, float>&,
                                                   const Matrix<3, 1, float>&, const Matrix<3, 1, float>&);
template Matrix<3, 1, double> GetBarycentricWeights(const Matrix<3, 1, double>&, const Matrix<3, 1, double>&,
                                                    const Matrix<3, 1, double>&, const Matrix<3, 1, double>&);
template std::unique_ptr<PolygonMeshQueryContextT<float>> MakeQueryContext();
template std::unique_ptr<PolygonMeshQueryContextT<double>> MakeQueryContext();

} // namespace Talvor::Geometry
