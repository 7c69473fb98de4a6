#pragma once
// Per-thread cache of one polygon's corner data over an IPolygonMeshT: corner vertex indices, positions,
// normals, caller values, texture-coordinate indices and coordinates, and data-channel values. Three key
// groups (corners, texture channel, data channel) are refilled independently and only when their keys
// change; the vectors keep their storage between polygons. One context per thread; several contexts may
// read one mesh at once.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"
#include "NativeTools/Span.h"

#include <vector>

namespace Talvor::Geometry
{

// Subdivides a mesh and evaluates its limit surface; the mesh algorithms define it.
template <typename T>
class PolygonMeshRefiner;

template <typename T>
class PolygonMeshQueryContextT
{
public:
    using Vector = Matrix<3, 1, T>;

    PolygonMeshQueryContextT();
    ~PolygonMeshQueryContextT();

    // Makes the corner caches hold corners firstCorner .. firstCorner + cornerCount - 1 of the polygon
    // (cornerCount -1: up to the last corner), with positions, normals and values[vertex index] filled
    // when wanted. Returns false for a polygon index outside the mesh (-1 is reported as a failed
    // assertion). Throws std::logic_error for a corner range outside the polygon or values shorter than a
    // corner's vertex index.
    bool Validate(const IPolygonMeshT<T>& mesh, int polygonIndex, bool wantPositions, bool wantNormals,
                  int firstCorner = 0, int cornerCount = -1, Span<const Vector> values = {});
    // Fills the texture-coordinate indices and coordinates of the polygon's corners in the channel.
    // Returns true; polygon and channel are the caller's to get right.
    bool ValidateChannel(const IPolygonMeshT<T>& mesh, int polygon, int channel);
    // Fills the data-channel values of the polygon's corners. Returns true.
    bool ValidateChannelValues(const IPolygonMeshT<T>& mesh, int polygon, int channel);
    // Makes every validation refill; keeps the storage.
    void Reset();

    int cachedPolygon = -1;
    int cachedFirstCorner = -1;
    int cachedCornerCount = -1;
    int cachedTextureChannel = -1;
    int cachedTexturePolygon = -1;
    int cachedDataChannel = -1;
    int cachedDataPolygon = -1;

    std::vector<int> cornerVertexIndices;
    std::vector<Vector> cornerPositions;
    std::vector<Vector> cornerNormals;
    std::vector<Vector> cornerValues;
    std::vector<int> cornerTextureIndices;
    std::vector<Vector> cornerTextureCoordinates;
    std::vector<Vector> cornerDataValues;

    // Not owned; when set, surface frames follow the refiner's limit surface.
    PolygonMeshRefiner<T>* refiner = nullptr;
    // With a refiner: true takes normals from the cached corners, false from the limit surface.
    bool useCornerNormals = true;

private:
    // The values span that cornerValues was gathered from, so that another span refills it.
    const Vector* cachedValuesData_ = nullptr;
    int cachedValuesCount_ = 0;
};

} // namespace Talvor::Geometry
