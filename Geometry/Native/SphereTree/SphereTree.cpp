#include "Geometry/Native/SphereTree/SphereTree.h"

#include "Geometry/Native/SphereTree/SphereTreeInternalUtils.h"
#include "NativeTools/AssertionHandler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Talvor::Geometry::SphereTree
{

namespace
{

// A face to be placed in the tree: the position of its first corner (the split key) and its box.
template <typename T>
struct BuildFace
{
    Matrix<3, 1, T> firstCorner;
    Box<3, T> box;
    std::size_t face;
};

template <typename T>
std::vector<BuildFace<T>> GatherFaces(const Mesh<T>& mesh)
{
    TALVOR_REQUIRE(!mesh.faces.empty(), "");
    const std::size_t vertexCount = mesh.vertices.size();
    std::vector<BuildFace<T>> faces;
    faces.reserve(mesh.faces.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f)
    {
        for (const std::size_t vertexIndex : mesh.faces[f])
            TALVOR_REQUIRE(vertexIndex < vertexCount, "");
        const auto& v = mesh.faces[f];
        faces.push_back(
            {mesh.vertices[v[0]], GetTriangleBox(mesh.vertices[v[0]], mesh.vertices[v[1]], mesh.vertices[v[2]]), f});
    }
    return faces;
}

// Polygons with fewer than three corners have no surface to find; they are left out without reading their
// corners.
template <typename T>
std::vector<BuildFace<T>> GatherFaces(const IPolygonMeshT<T>& mesh)
{
    const int polygonCount = mesh.GetPolygonCount();
    TALVOR_REQUIRE(polygonCount > 0, "");
    const int vertexCount = mesh.GetVertexCount();
    std::vector<BuildFace<T>> faces;
    faces.reserve(static_cast<std::size_t>(polygonCount));
    std::vector<int> corners;
    std::vector<Matrix<3, 1, T>> positions;
    for (int p = 0; p < polygonCount; ++p)
    {
        const int cornerCount = mesh.GetPolygonVertexCount(p);
        if (cornerCount < 3)
            continue;
        corners.resize(static_cast<std::size_t>(cornerCount));
        positions.resize(static_cast<std::size_t>(cornerCount));
        mesh.GetPolygonVertexIndices(p, 0, cornerCount, corners.data());
        Box<3, T> box = Box<3, T>::Empty();
        for (int c = 0; c < cornerCount; ++c)
        {
            const int vertexIndex = corners[static_cast<std::size_t>(c)];
            TALVOR_REQUIRE(vertexIndex >= 0 && vertexIndex < vertexCount, "");
            mesh.GetVertexPositions(vertexIndex, 1, &positions[static_cast<std::size_t>(c)]);
            box.Expand(positions[static_cast<std::size_t>(c)]);
        }
        faces.push_back({positions[0], box, static_cast<std::size_t>(p)});
    }
    return faces;
}

// Orders faces[first, end) so that the face at middle is where a sort by the first corner's coordinate on
// the axis would put it, smaller ones before it and larger ones after it.
template <typename T>
void SeparateFacesByAxis(std::vector<BuildFace<T>>& faces, std::size_t firstFaceIndex, std::size_t middleFaceIndex,
                         std::size_t endFaceIndex, int axis)
{
    if (axis < 0 || axis > 2)
    {
        ReportAssertionFailure(
            GetAssertionHandler(),
            Log::SourceLocation(__FILE__, "Talvor::Geometry::SphereTree::SeparateFacesByAxis", __LINE__), nullptr, "");
        throw std::logic_error("Assert failed");
    }
    std::nth_element(faces.begin() + static_cast<std::ptrdiff_t>(firstFaceIndex),
                     faces.begin() + static_cast<std::ptrdiff_t>(middleFaceIndex),
                     faces.begin() + static_cast<std::ptrdiff_t>(endFaceIndex),
                     [axis](const BuildFace<T>& a, const BuildFace<T>& b)
                     { return a.firstCorner[axis] < b.firstCorner[axis]; });
}

// Fills node i and its subtree with the faces [first, end); returns their box. The left half takes the
// smaller part of an odd count and is built before the right one.
// boxes (may be null) receives each node's box.
template <typename T>
Box<3, T> CreateTreeRecursive(std::vector<Node<T>>& nodes, std::vector<Box<3, T>>* boxes, std::size_t nodeIndex,
                              std::vector<BuildFace<T>>& faces, std::size_t firstFaceIndex, std::size_t endFaceIndex,
                              int axis)
{
    TALVOR_REQUIRE(endFaceIndex <= faces.size(), "");
    TALVOR_REQUIRE(firstFaceIndex < endFaceIndex, "");
    Node<T>& node = nodes[nodeIndex];
    Box<3, T> box;
    if (endFaceIndex - firstFaceIndex == 1)
    {
        box = faces[firstFaceIndex].box;
        node.faceIndex = faces[firstFaceIndex].face;
    }
    else
    {
        const std::size_t middleFaceIndex = firstFaceIndex + (endFaceIndex - firstFaceIndex) / 2;
        SeparateFacesByAxis(faces, firstFaceIndex, middleFaceIndex, endFaceIndex, axis);
        const int nextAxis = (axis + 1) % 3;
        box = CreateTreeRecursive(nodes, boxes, 2 * nodeIndex + 1, faces, firstFaceIndex, middleFaceIndex, nextAxis);
        box.Expand(
            CreateTreeRecursive(nodes, boxes, 2 * nodeIndex + 2, faces, middleFaceIndex, endFaceIndex, nextAxis));
    }
    if (boxes != nullptr)
        (*boxes)[nodeIndex] = box;
    const BoxSphere<3, T> sphere = box.GetBoundingSphere();
    node.center = sphere.center;
    node.radius = sphere.radius;
    return box;
}

// The state of one search; visiting the nearer child first lets it shrink the radius before the farther one
// is tested.
template <typename T>
struct Search
{
    using Vector = Matrix<3, 1, T>;

    Search(const Node<T>* treeNodes, const Box<3, T>* treeBoxes, const Vector& queryPoint)
        : nodes(treeNodes), boxes(treeBoxes), point(queryPoint)
    {
    }

    const Node<T>* nodes;
    const Box<3, T>* boxes;
    Vector point;
    T best = std::numeric_limits<T>::infinity();
    T searchRadius = std::numeric_limits<T>::infinity();
    Vector closestPoint = point;
    std::size_t faceIndex = 0;

    // Takes the triangle when it lies strictly within the search radius; the radius then shrinks by the
    // acceptance margin.
    void TestTriangle(const Vector& c0, const Vector& c1, const Vector& c2, std::size_t face)
    {
        Matrix<2, 1, T> st;
        const T distanceSquared = ClosestPointOnTriangle(point, c0, c1, c2, &st);
        if (!(distanceSquared < searchRadius * searchRadius))
            return;
        const T d = SquareRootOfLengthSquared(distanceSquared);
        best = d;
        const T absoluteRadius = std::max(d - T(0.001), T(0));
        const T relativeRadius = static_cast<T>(static_cast<double>(d) * 0.9900990099009901);
        searchRadius = std::min(absoluteRadius, relativeRadius);
        closestPoint = GetPointOnTriangle(c0, c1, c2, st);
        faceIndex = face;
    }

    // Whether the node's sphere reaches within the search radius of the point (distanceSquared is the squared
    // distance from the point to its centre), and so does its box.
    bool Reaches(std::size_t nodeIndex, T distanceSquared) const
    {
        const T reach = nodes[nodeIndex].radius + searchRadius;
        if (distanceSquared > reach * reach)
            return false;
        const Box<3, T>& box = boxes[nodeIndex];
        T boxDistanceSquared = T(0);
        for (int k = 0; k < 3; ++k)
        {
            const T outside = std::max(std::max(box.GetMin()[k] - point[k], point[k] - box.GetMax()[k]), T(0));
            boxDistanceSquared += outside * outside;
        }
        return boxDistanceSquared < searchRadius * searchRadius;
    }

    // Visits node i, which reaches within the search radius. Children are tested before they are entered,
    // the farther one only after the nearer one's subtree has had the chance to shrink the radius. A radius
    // of 0 admits no further face, so the search ends there.
    template <typename TestFace>
    void Visit(std::size_t nodeIndex, TestFace& testFace)
    {
        for (;;)
        {
            const Node<T>& node = nodes[nodeIndex];
            if (node.faceIndex != NoFace)
            {
                testFace(*this, node.faceIndex);
                return;
            }
            const std::size_t left = 2 * nodeIndex + 1;
            const std::size_t right = left + 1;
            const T dLeft = LengthSquared(Vector(point - nodes[left].center));
            const T dRight = LengthSquared(Vector(point - nodes[right].center));
            const bool rightFirst = dLeft > dRight;
            const std::size_t nearChild = rightFirst ? right : left;
            const std::size_t farChild = rightFirst ? left : right;
            if (Reaches(nearChild, rightFirst ? dRight : dLeft))
            {
                Visit(nearChild, testFace);
                if (searchRadius == T(0))
                    return;
            }
            if (!Reaches(farChild, rightFirst ? dLeft : dRight))
                return;
            nodeIndex = farChild;
        }
    }
};

template <typename T>
struct TriangleTester
{
    const Mesh<T>& mesh;

    void operator()(Search<T>& search, std::size_t face) const
    {
        const auto& v = mesh.faces[face];
        search.TestTriangle(mesh.vertices[v[0]], mesh.vertices[v[1]], mesh.vertices[v[2]], face);
    }
};

// Reads the polygon's corners in chunks of a fixed buffer, so that the search never allocates.
template <typename T>
struct PolygonTester
{
    static constexpr int ChunkSize = 32;

    const IPolygonMeshT<T>& mesh;

    void operator()(Search<T>& search, std::size_t face) const
    {
        const int polygon = static_cast<int>(face);
        const int cornerCount = mesh.GetPolygonVertexCount(polygon);
        if (cornerCount < 3)
            return;
        int indices[ChunkSize];
        Matrix<3, 1, T> positions[ChunkSize];
        mesh.GetPolygonVertexIndices(polygon, 0, 1, indices);
        Matrix<3, 1, T> first;
        mesh.GetVertexPositions(indices[0], 1, &first);
        // Each chunk holds corners [start, start + count); the fan triangles (0, k, k + 1) within it are
        // tested, and the next chunk starts at its last corner.
        for (int start = 1; start + 1 < cornerCount;)
        {
            const int count = std::min(ChunkSize, cornerCount - start);
            mesh.GetPolygonVertexIndices(polygon, start, count, indices);
            for (int k = 0; k < count; ++k)
                mesh.GetVertexPositions(indices[k], 1, &positions[k]);
            for (int k = 0; k + 1 < count; ++k)
                search.TestTriangle(first, positions[k], positions[k + 1], face);
            start += count - 1;
        }
    }
};

// The nodes over the mesh's faces; boxes (may be null) receives each node's box.
template <typename T, typename MeshT>
std::vector<Node<T>> BuildNodes(const MeshT& mesh, std::vector<Box<3, T>>* boxes)
{
    std::vector<BuildFace<T>> faces = GatherFaces(mesh);
    if (faces.empty())
        return {};
    std::vector<Node<T>> nodes(2 * roundUpToPowerOf2(faces.size()) - 1);
    if (boxes != nullptr)
        boxes->assign(nodes.size(), Box<3, T>::Empty());
    CreateTreeRecursive(nodes, boxes, 0, faces, 0, faces.size(), 0);
    return nodes;
}

template <typename T, typename TestFace>
T SearchTree(const std::vector<Node<T>>& nodes, const std::vector<Box<3, T>>& boxes, const Matrix<3, 1, T>& point,
             const DistancePrecision& precision, Matrix<3, 1, T>& closestPoint, std::size_t& faceIndex,
             TestFace testFace)
{
    TALVOR_REQUIRE(precision.maxAbsoluteError == -1, "");
    TALVOR_REQUIRE(precision.maxRelativeError == -1, "");
    Search<T> search(nodes.data(), boxes.data(), point);
    if (!nodes.empty() && search.Reaches(0, LengthSquared(Matrix<3, 1, T>(point - nodes[0].center))))
        search.Visit(0, testFace);
    if (search.best == std::numeric_limits<T>::infinity())
    {
        closestPoint = point;
        faceIndex = 0;
        return search.best;
    }
    closestPoint = search.closestPoint;
    faceIndex = search.faceIndex;
    return search.best;
}

} // namespace

std::size_t roundUpToPowerOf2(std::size_t n)
{
    TALVOR_REQUIRE(n > 0, "");
    TALVOR_REQUIRE(n <= (std::numeric_limits<std::size_t>::max() >> 1) + 1, "");
    return std::bit_ceil(n);
}

template <typename T>
std::size_t Node<T>::GetChildIndex(std::size_t nodeIndex, int childIndex)
{
    TALVOR_REQUIRE(childIndex == 0 || childIndex == 1, "");
    return 2 * nodeIndex + 1 + static_cast<std::size_t>(childIndex);
}

template <typename MeshT, typename T>
struct DistanceData<MeshT, T>::Built
{
    std::vector<Node<T>> nodes;
    std::vector<Box<3, T>> boxes;
};

template <typename MeshT, typename T>
DistanceData<MeshT, T>::DistanceData(const MeshT& mesh, Built&& built)
    : IDistanceData<MeshT, T>(mesh), nodes(std::move(built.nodes)), boxes_(std::move(built.boxes))
{
}

template <typename MeshT, typename T>
DistanceData<MeshT, T>::DistanceData(const MeshT& mesh)
    : DistanceData(mesh,
                   [&mesh]
                   {
                       Built built;
                       built.nodes = BuildNodes<T>(mesh, &built.boxes);
                       return built;
                   }())
{
}

template <typename MeshT, typename T>
std::vector<Node<T>> DistanceData<MeshT, T>::CreateTree(const MeshT& mesh)
{
    return BuildNodes<T>(mesh, nullptr);
}

template <typename MeshT, typename T>
T DistanceData<MeshT, T>::GetMeshDistance(const Matrix<3, 1, T>& point, const DistancePrecision& precision,
                                          Matrix<3, 1, T>& closestPoint, std::size_t& faceIndex) const
{
    if constexpr (std::is_same_v<MeshT, Mesh<T>>)
        return SearchTree(nodes, boxes_, point, precision, closestPoint, faceIndex, TriangleTester<T>{*this->mesh});
    else
        return SearchTree(nodes, boxes_, point, precision, closestPoint, faceIndex, PolygonTester<T>{*this->mesh});
}

template struct Node<float>;
template struct Node<double>;
template class DistanceData<Mesh<float>, float>;
template class DistanceData<Mesh<double>, double>;
template class DistanceData<IPolygonMeshT<float>, float>;
template class DistanceData<IPolygonMeshT<double>, double>;

} // namespace Talvor::Geometry::SphereTree
