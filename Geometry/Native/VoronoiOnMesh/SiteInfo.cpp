/*
 * Moves site infos between edge frames by mirroring their positions in place, and by rotating them
 * when a triangle is crossed.
 */
#include "Geometry/Native/VoronoiOnMesh/SiteInfo.h"

#include "Geometry/Native/VectorUtilities.h"
#include "Geometry/Native/VoronoiOnMesh/PlaneGeometry.h"

namespace Talvor::Geometry::VoronoiOnMesh
{

template <typename T>
Matrix<2, 1, T> UnfoldSiteInfos(std::vector<SiteInfo<T>>& siteInfos, int sideFlag, int reversedFlag,
                                const Matrix<3, 1, T>& targetFarPoint, const Matrix<3, 1, T>& commonPoint,
                                const Matrix<3, 1, T>& sourceFarPoint, bool fresh, T tolerance)
{
    const Matrix<3, 1, T> sourceEdge = sourceFarPoint - commonPoint;
    const T length = Length(sourceEdge);
    // Both mirrors act along the source edge's own axes, so they must come before the turn.
    if (sideFlag == 0)
        for (SiteInfo<T>& info : siteInfos)
            info.position.y() = -info.position.y();
    if (reversedFlag == 1)
        for (SiteInfo<T>& info : siteInfos)
            info.position.x() = length - info.position.x();
    // Returns before the division by length below, but after the mirrors: a reversed info at the
    // origin stays at x = length.
    if (fresh && tolerance > length)
        return Matrix<2, 1, T>::Zero();

    Matrix<3, 1, T> target = targetFarPoint - commonPoint;
    Vector3Normalize(target);
    const Matrix<3, 1, T> source = sourceEdge / length;
    const T cosine = Dot(target, source);
    // A cross product's length is never negative, so the source far point lands at y >= 0
    // whichever way the triangle faces.
    const T sine = Length(Cross(target, source));
    const Matrix<2, 2, T> rotation = GetRotationFromXAxis(Matrix<2, 1, T>(cosine, sine));
    // With a right angle at the common point and length 2, a position (0.5, 1) turns to (-1, 0.5)
    // and the returned point is (0, 2).
    for (SiteInfo<T>& info : siteInfos)
        info.position = rotation * info.position;
    return Matrix<2, 1, T>(cosine * length, sine * length);
}

// Visibility fractions stay as they are, so they must already follow the stored orientation. With
// length 5 and both flags 1, (1, 2) becomes (4, -2).
template <typename T>
void ToStoredEdgeFrame(std::vector<SiteInfo<T>>& siteInfos, int flipFlag, int reversedFlag, T edgeLength)
{
    if (flipFlag == 1)
        for (SiteInfo<T>& info : siteInfos)
            info.position.y() = -info.position.y();
    if (reversedFlag == 1)
        for (SiteInfo<T>& info : siteInfos)
            info.position.x() = edgeLength - info.position.x();
}

// The template bodies live in this source file, so another scalar type needs its own
// instantiations here to link.
template Matrix<2, 1, float> UnfoldSiteInfos(std::vector<SiteInfo<float>>&, int, int, const Matrix<3, 1, float>&,
                                             const Matrix<3, 1, float>&, const Matrix<3, 1, float>&, bool, float);
template Matrix<2, 1, double> UnfoldSiteInfos(std::vector<SiteInfo<double>>&, int, int, const Matrix<3, 1, double>&,
                                              const Matrix<3, 1, double>&, const Matrix<3, 1, double>&, bool, double);
template void ToStoredEdgeFrame(std::vector<SiteInfo<float>>&, int, int, float);
template void ToStoredEdgeFrame(std::vector<SiteInfo<double>>&, int, int, double);

} // namespace Talvor::Geometry::VoronoiOnMesh
