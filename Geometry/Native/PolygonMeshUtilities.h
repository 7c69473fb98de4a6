#pragma once
// The algorithms that work on a whole polygon mesh seen through IPolygonMeshT (T = float or double):
// copying and generating meshes, hashes and areas, surface lookups, frames, value lookups, vertex
// tangents, ray intersection and polygon splitting. The object holds two non-owning pointers to the
// mesh and nothing else; the mesh must outlive it. Reading members may run concurrently on one mesh when
// each thread uses its own query context; writing members must not overlap any other member.
//
// Members that write the mesh need an object built over a writable mesh: over a const mesh they throw
// std::logic_error "mesh_ != nullptr" (or "Mesh is constant") before touching anything. Invalid surface
// positions in lookups and frames never throw: they give zero vectors or the identity frame.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Geometry/Native/PolygonMeshRefiner.h"
#include "Geometry/Native/Ray.h"
#include "Geometry/Native/SurfacePosition.h"
#include "Geometry/Native/TriangleSurfacePosition.h"
#include "NativeTools/Span.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

struct RTCRay;
struct RTCRayHit;

namespace Talvor::Geometry
{

// One run of a vertex selection. Explicit indices, when present, are the selection; otherwise start ..
// end (inclusive) in steps of step (-1 means 1). An inactive record, or one with end below start,
// selects nothing.
struct IndexRange
{
    bool active = true;
    int start = 0;
    int end = 0;
    int step = -1;
    std::int64_t reserved = 0;
    std::vector<int> indices;
};

// The counts and hashes that identify a mesh.
struct MeshSignature
{
    int vertexCount = 0;
    int polygonCount = 0;
    std::uint64_t topologyHash = 0;
    std::uint64_t positionHash = 0;

    bool operator==(const MeshSignature&) const = default;
};

enum class VertexTangentMethod : int
{
    Constant = 0,
    FirstEdge = 1,
    TextureChannel = 2,
    Geodesic = 3
};

template <typename T>
class PolygonMeshUtilitiesT
{
public:
    using Vector = Matrix<3, 1, T>;
    using Vector2 = Matrix<2, 1, T>;
    using Transform = Matrix<3, 4, T>;
    using Context = PolygonMeshQueryContextT<T>;
    using PositionFunction = std::function<Vector(T u, T v)>;
    using PolygonFilter = std::function<bool(int polygon)>;

    // Reading and writing members are available.
    explicit PolygonMeshUtilitiesT(IPolygonMeshT<T>& mesh) : meshConst_(&mesh), mesh_(&mesh) {}
    // Only reading members may be used.
    explicit PolygonMeshUtilitiesT(const IPolygonMeshT<T>& mesh) : meshConst_(&mesh), mesh_(nullptr) {}

    // --- indices, centres, positions

    // The vertex indices of all polygon corners, polygon by polygon, corner by corner.
    std::vector<int> GetPolygonVertexIndices() const;
    // The channel's texture-coordinate index of every corner, in the order of GetPolygonVertexIndices.
    std::vector<int> GetTextureCoordinateIndices(int channel) const;
    // The mean of the polygon's corner positions; a polygon without corners gives zero. The polygon must
    // be a valid index.
    Vector GetPolygonCenter(int polygon, Context& context) const;
    // The vertex count becomes start + positions.size(); the positions are written from start on.
    void AssignVertexPositions(Span<const Vector> positions, int start);

    // --- copy and append

    // Replaces the mesh by a copy of the source, its vertices moved through the transform unless that is
    // null or within 1e-6 of the identity on every element.
    void CopyFrom(const IPolygonMeshT<T>& source, const Transform* transform);
    // Adds the source's polygons (vertex indices unchanged), material ids and texture coordinates after
    // those of the mesh. Channels the source lacks are kept; its corners there use one added zero
    // coordinate.
    void AppendPolygons(const IPolygonMeshT<T>& source);
    // A new refiner over the mesh, or null when the level's low four bits are 0 or the mesh has no
    // vertices; throws what the refiner's constructor throws for a topology it refuses.
    std::unique_ptr<PolygonMeshRefiner<T>>
    CreateRefiner(const typename PolygonMeshRefiner<T>::Settings& settings) const;

    // --- generators

    // Replaces vertices and polygons by one polygon through n vertices on a circle of the radius in the
    // plane z = 0, starting at (0, r, 0) and running clockwise seen from +z. Texture channels stay.
    void GenerateCircleNgon(int cornerCount, T radius);
    // Replaces vertices and polygons by a grid of columns x rows vertices placed by the position function
    // (u along a row, v across rows). A closed grid needs at least 3 columns and 3 rows (checked before the
    // mesh is touched).
    void GenerateGrid(int columns, int rows, bool textureCoordinates, bool sameDiagonal,
                      const PositionFunction& position, bool closed);
    // A square plate of side size centred on the transform's local origin in its xy plane.
    void GeneratePlane(T size, int columns, int rows, bool textureCoordinates, const Transform& transform,
                       bool sameDiagonal);
    // A closed surface of revolution about the transform's local z axis with columns meridians
    // (at least 2).
    void GenerateRevolvedGrid(T size, int columns, int rows, bool textureCoordinates, const Transform& transform,
                              bool sameDiagonal);

    // --- hashes and area

    std::uint64_t GetPositionHash() const;
    std::uint64_t GetTopologyHash() const;
    MeshSignature GetSignature() const;
    // The total area of the polygons the filter accepts (all when null), summed in double and rounded to T
    // once. areas, when not null, receives one area per polygon (0 for rejected ones). Not serial: a
    // parallel reduction, per chunk then in chunk order; the filter must then be safe to call
    // concurrently. An empty filter throws std::bad_function_call.
    T GetArea(bool serial, const PolygonFilter* filter, T* areas) const;

    // --- surface lookups

    // The fan triangle of the position's polygon holding the position, and its weights. With a maximum
    // squared distance >= 0 the first fan triangle within it is taken, and none being near enough throws
    // std::logic_error "Assert failed" after the report; below 0 the nearest is taken. An invalid polygon
    // is reported and leaves the outputs untouched.
    void GetBarycentricCoordinateAndTriangle(const SurfacePosition& surfacePosition, int triangle[3], Vector& weights,
                                             Context& context, T maxSquaredDistance) const;
    // The surface position nearest to the point through the mesh's scene; {-1, (0, 0)} when the scene has
    // no triangle or the point found lies on an instance.
    SurfacePosition GetClosestSurfacePosition(const Vector& point) const;
    // The frame at the triangle's point of the three weights, z along the interpolated vertex normals, y
    // toward the triangle's first edge. up, when not null, receives that edge direction. The triangle must
    // be valid.
    Transform GetSurfaceTransform(int triangle, const T* weights, Vector* up) const;
    // Whether something blocks the ray (tfar set above 0 by the caller); false when the mesh has no scene.
    bool IsOccluded(RTCRay& ray, bool cullBackFaces) const;

    // --- triangle-based to polygon positions

    // The polygon position of a triangle-based position (tolerance 0.35).
    SurfacePosition ToPolygonSurfacePosition(const SurfacePosition& trianglePosition) const;
    // Converts each triangle-based position; out may be the input. Positions with v < -0.1 or a triangle
    // outside the triangulation pass unchanged (angle 0). angles, when not empty, receives the signed angle
    // from the triangle's first edge to the polygon's u direction. out (and angles) must hold at least as
    // many entries as the input (std::logic_error otherwise, before anything is written).
    void ToPolygonSurfacePositions(Span<const SurfacePosition> positions, Span<SurfacePosition> out, Span<float> angles,
                                   T tolerance) const;
    // Marker records pass on their position; a record without a valid triangle gives {-1, (0, -1)}.
    void ToPolygonSurfacePositions(Span<const TriangleSurfacePosition> positions, Span<SurfacePosition> out,
                                   T tolerance) const;

    // --- random displacement

    // Moves every vertex by a seeded random offset per axis in [minimum, maximum] (null: 0 and 1).
    // Throws std::logic_error "Mesh is constant" over a const mesh, "maxValue >= minValue" for bounds
    // the wrong way round, before anything is written.
    void RandomizeVertexPositions(const T* minimum, const T* maximum, int seed);

    // --- polygon normals and frames

    // The normalised mean of the polygon's corner normals; the polygon must be valid.
    Vector GetPolygonNormal(int polygon) const;
    Vector GetPolygonNormal(int polygon, Context& context) const;
    // The normals of polygons first .. first + count - 1 (count -1: to the last polygon).
    std::vector<Vector> GetPolygonNormals(int first, int count) const;
    // A quad's mean of its first and opposite edge, otherwise the first edge, not normalised; fewer than
    // two corners give zero.
    static Vector GetUDirection(Span<const Vector> cornerPositions);
    Vector GetPolygonUDirection(int polygon, Context& context) const;
    // The frame at the position: z the surface normal, y toward the up vectors (one per vertex; empty:
    // the polygon's u direction), translation the point moved by offset along the normal; x negated on
    // mirrored meshes. An invalid position gives the identity.
    Transform GetSurfacePositionTransform(const SurfacePosition& surfacePosition, const T* offset, Context& context,
                                          Span<const Vector> upVectors) const;
    Transform GetSurfacePositionTransform(const SurfacePosition& surfacePosition, const T* offset,
                                          Span<const Vector> upVectors) const;
    // The frame at a triangle point from the triangle's corner normals; y toward its first edge when
    // upFromFirstEdge, else toward (1, 0, 0). The triangle must be valid.
    Transform GetTriangleSurfacePositionTransform(const TriangleSurfacePosition& trianglePosition, const T* offset,
                                                  bool upFromFirstEdge) const;

    // --- value lookups

    // Interpolated corner values at a position; an invalid position gives zero. Normals are not normalised.
    Vector GetSurfacePoint(const SurfacePosition& surfacePosition, Context& context) const;
    Vector GetSurfacePoint(const SurfacePosition& surfacePosition) const;
    Vector GetSurfaceNormal(const SurfacePosition& surfacePosition, Context& context) const;
    // Zero for an invalid polygon, a negative channel or a channel the mesh does not have.
    Vector GetSurfaceTextureCoordinate(int channel, const SurfacePosition& surfacePosition, Context& context) const;
    Vector GetSurfaceDataValue(int channel, const SurfacePosition& surfacePosition, Context& context) const;

    // One value per position, through one shared context.
    std::vector<Vector> GetSurfacePoints(Span<const SurfacePosition> positions) const;
    std::vector<Vector> GetSurfaceNormals(Span<const SurfacePosition> positions) const;
    // One value per position; invalid positions (v < -0.1 or no such polygon) give zero, or keep the
    // output entry when skipInvalid (zero in returned vectors). Output spans must be exactly as long as
    // the positions (std::logic_error otherwise, before anything is written).
    std::vector<Vector> GetSurfacePoints(Span<const SurfacePosition> positions, bool skipInvalid) const;
    void GetSurfacePoints(Span<const SurfacePosition> positions, Span<Vector> out, bool skipInvalid) const;
    std::vector<Vector> GetSurfaceNormals(Span<const SurfacePosition> positions, bool skipInvalid) const;
    void GetSurfaceNormals(Span<const SurfacePosition> positions, Span<Vector> out, bool skipInvalid) const;
    std::vector<Vector> GetSurfaceTextureCoordinates(int channel, Span<const SurfacePosition> positions,
                                                     bool skipInvalid) const;
    void GetSurfaceTextureCoordinates(int channel, Span<const SurfacePosition> positions, Span<Vector> out,
                                      bool skipInvalid) const;
    // False, with the output untouched, when the mesh lacks the channel; otherwise the whole output is
    // written, invalid positions giving zero.
    bool GetSurfaceTextureCoordinates(int channel, Span<const SurfacePosition> positions, Span<Vector> out) const;
    void GetSurfaceDataValues(int channel, Span<const SurfacePosition> positions, Span<Vector> out,
                              bool skipInvalid) const;

    // At triangle positions: a triangle outside the triangulation appends zero, or nothing when
    // skipInvalid. Normals interpolate the normalised vertex normals without normalising the sum.
    std::vector<Vector> GetSurfacePoints(Span<const TriangleSurfacePosition> positions, bool skipInvalid) const;
    std::vector<Vector> GetSurfaceNormals(Span<const TriangleSurfacePosition> positions, bool skipInvalid) const;
    std::vector<Vector> GetSurfaceTextureCoordinates(int channel, Span<const TriangleSurfacePosition> positions,
                                                     bool skipInvalid) const;

    // Positions of vertices first .. first + count - 1 (count -1: to the last vertex).
    std::vector<Vector> GetVertexPositions(int first, int count) const;
    // The normals of the selected vertices in selection order; an empty selection selects all. A step
    // other than -1 that is not positive throws std::logic_error.
    std::vector<Vector> GetVertexNormals(const std::vector<IndexRange>& selection) const;
    std::vector<Vector> GetTextureCoordinates(int channel) const;
    // out[i] = the channel's coordinate at indices[i]; out must be as long as indices.
    void GetTextureCoordinates(int channel, Span<const int> indices, Span<Vector> out) const;
    Vector GetPolygonCornerPosition(int polygon, int corner) const;
    // weights[0] p0 + weights[1] p1 + weights[2] p2 over the triangle's corners; the triangle must be valid.
    Vector GetTrianglePoint(int triangle, const Vector& weights) const;
    // faceIndex, as unsigned, below the polygon count.
    bool IsValidSurfacePosition(const SurfacePosition& surfacePosition) const;
    // output (after its entries when append, else from the start) receives source[index] per index.
    static void GatherByIndex(Span<const int> indices, std::vector<Vector>& output, const std::vector<Vector>& source,
                              bool append);

    // --- vertex tangents

    // One tangent per vertex by the method, or an empty list for FirstEdge (and for TextureChannel
    // without coordinates in channel 0, after a warning). Other methods throw std::logic_error, and so does
    // TextureChannel for a corner index outside the vertices or the channel's coordinates.
    std::vector<Vector> GetVertexTangents(VertexTangentMethod method) const;
    // Per vertex, the mean of the unit edge directions of the polygons that use it; zero for an unused
    // vertex. A corner index outside the vertices throws std::logic_error.
    std::vector<Vector> GetFirstEdgeVertexTangents() const;

    // --- ray intersection

    // The first hit of the ray through the mesh's scene (single precision). False, with out untouched,
    // on a miss or when the mesh has no scene.
    bool IntersectRay(const Vector& origin, const Vector& direction, SurfacePosition& out, bool cullBackFaces) const;
    bool IntersectRay(RTCRayHit& rayHit, SurfacePosition& out, bool cullBackFaces) const;
    // The exact two-sided test of one valid polygon at any ray parameter; distance (may be null) receives
    // the hit's ray parameter. With cullBackFaces polygons facing away from the ray miss.
    bool IntersectPolygon(int polygon, const Ray<3, T>& ray, SurfacePosition& out, Context& context, T* distance,
                          bool cullBackFaces) const;
    // The first polygon in index order, or with findNearest the nearest, that the ray meets at a
    // parameter >= 0. False, with the outputs untouched, when none does.
    bool IntersectRay(const Ray<3, T>& ray, SurfacePosition& out, T* distance, bool cullBackFaces,
                      bool findNearest) const;

    // --- polygon splitting

    // Appends the fan triangles (c0, cj, cj+1) of every polygon.
    void GetFanTriangles(std::vector<std::array<int, 3>>& triangles) const;
    // Appends every polygon as quads (c0, c(2m-1), c(2m), c(2m+1)) and, for odd corner counts, the triangle
    // (c0, c(n-2), c(n-1)).
    void GetQuadsAndTriangles(std::vector<std::array<int, 3>>& triangles, std::vector<std::array<int, 4>>& quads) const;
    // The first corner of the polygon using the vertex, or -1.
    int GetPolygonCornerIndex(int polygon, int vertex) const;

private:
    // The polygon position of the point of the triangle with the weights; the triangle must be valid.
    SurfacePosition ConvertTrianglePosition(int triangle, const Vector& weights,
                                            const Matrix<2, 1, float>& triangleCoordinate, T tolerance,
                                            std::vector<int>& cornerIndices,
                                            std::vector<Vector>& cornerPositions) const;
    std::vector<Vector> GetTextureChannelVertexTangents() const;
    std::vector<Vector> GetGeodesicVertexTangents() const;

    const IPolygonMeshT<T>* meshConst_;
    IPolygonMeshT<T>* mesh_;
};

// Writes "vertices/polygons/topology hash/position hash" (hashes in lower-case hexadecimal) without a
// line break and returns the stream.
template <typename T>
std::ostream& MeshFingerprint(std::ostream& stream, const IPolygonMeshT<T>& mesh);

// Moller-Trumbore: whether the ray meets the triangle at any ray parameter (also behind the origin).
// uv (may be null) receives the weights of c1 and c2, t (may be null) the ray parameter. oneSided
// accepts only triangles that are counter-clockwise seen from the ray's origin.
template <typename T>
bool IntersectRayTriangle(const Ray<3, T>& ray, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                          const Matrix<3, 1, T>& c2, Matrix<2, 1, T>* uv, T* t, bool oneSided);

// count offsets drawn per axis in [minimum, maximum] (null: 0 and 1) from one engine of the seed, x, y and
// z of each in turn. Bounds the wrong way round throw std::logic_error "maxValue >= minValue".
template <typename T>
std::vector<Matrix<3, 1, T>> GenerateRandomVectors(int count, int seed, const T* minimum, const T* maximum);

extern template class PolygonMeshUtilitiesT<float>;
extern template class PolygonMeshUtilitiesT<double>;

using PolygonMeshUtilities = PolygonMeshUtilitiesT<float>;
using PolygonMeshUtilitiesD = PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
