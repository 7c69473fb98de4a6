#pragma once
// Geodesic Voronoi regions of a set of sites on a triangle mesh. Every mesh edge keeps a sorted list of
// site infos (SiteInfo.h): sources unfolded into the edge's frame with the length already travelled.
// Sites are seeded onto the edges of the triangle nearest to them and what is new on a list is pushed
// across triangles, edge to edge, nearest first, until no list changes. A query unfolds the point into
// the frames of its nearest triangle's edges and takes the nearest info.
//
// The mesh (vertices and triangles) is borrowed and must outlive the object. SetSites must not overlap
// any other call; queries are const and may run side by side.

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/PointDistanceMesh.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfo.h"
#include "NativeTools/Span.h"

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh
{

// Edges of a triangle mesh. Edge k of a triangle joins its corners k + 1 and k + 2 (mod 3), opposite
// corner k.
struct EdgeTables
{
    static constexpr std::uint32_t NoFace = 0xFFFFFFFFu;

    // First and second vertex of each edge, in the order of the first triangle that has it.
    std::vector<std::array<std::uint32_t, 2>> edges;
    // First and second triangle of each edge; NoFace at a border. A third triangle on one edge replaces
    // the second.
    std::vector<std::array<std::uint32_t, 2>> edgeFaces;
    // The three edges of each triangle.
    std::vector<std::array<std::uint32_t, 3>> faceEdges;
};

// The edge tables of the triangles; vertexCount only sizes the tables.
EdgeTables BuildEdgeTables(const std::vector<std::array<std::uint32_t, 3>>& faces, std::size_t vertexCount);

template <typename T>
class VoronoiOnMesh
{
public:
    using Vector = Matrix<3, 1, T>;
    using Face = std::array<std::uint32_t, 3>;

    struct ClosestSite
    {
        int siteIndex = -1;
        T distance = T(-1);
    };

    // Builds the edge tables and the nearest-triangle search; no sites. Throws std::logic_error for no
    // triangles ("!faces.empty()") or a corner index not below the vertex count. roundCap 0 chooses the
    // round cap from the mesh (GetRoundCap).
    VoronoiOnMesh(const std::vector<Vector>& vertices, const std::vector<Face>& faces, int roundCap = 0);

    // Recomputes every edge list for the sites. Points equal (exactly) to those of the last call do
    // nothing, provided that call completed and converged. No points empty every list. Propagation
    // stops after GetRoundCap rounds; it then logs a Warning with the remaining front and HasConverged
    // turns false. What the site-info operations throw passes through; the lists are then left as far
    // as they were computed and HasConverged is false.
    void SetSites(Span<const Vector> points);
    // True when the last SetSites ran to completion and its front settled within the round cap (true
    // before any sites are set).
    bool HasConverged() const { return complete_ && converged_; }
    // Rounds the last SetSites ran: the most triangles crossed in a row from a seeded edge by the
    // pushes it made (0 when nothing was pushed).
    int GetRoundCount() const { return roundCount_; }
    // The most rounds one SetSites may run: unless given at construction, 1000 or twice the triangle
    // count, whichever is larger. A push one round beyond it is not made.
    // Propagation advances about one triangle per round, so this only guards against a front that
    // never settles.
    int GetRoundCap() const { return roundCap_; }

    // The site nearest to the point over the surface and its distance; (-1, -1) when no site reaches
    // the point's nearest triangle. direction (may be null) receives the unit vector from the point
    // toward the site along the first leg of the shortest path, in the plane of that triangle, and the
    // zero vector when no site reaches it. A point within 0.001 of a corner of that triangle is measured
    // through every triangle around the corner, the direction in the plane of the one that gives it.
    ClosestSite GetClosestSite(const Vector& point, Vector* direction) const;

    // (shared, edge) for every edge whose list holds infos of the site, in edge order; shared is true
    // when the list also holds other sites' infos.
    std::vector<std::pair<bool, std::uint32_t>> GetSiteEdges(int siteIndex) const;

    const EdgeTables& GetEdgeTables() const { return edgeTables_; }
    const std::vector<SiteInfo<T>>& GetEdgeSiteInfos(std::uint32_t edge) const { return edgeSiteInfos_[edge]; }

    // The nearest info of a non-empty edge list for point q, and its distance: q is unfolded about the
    // edge (first vertex p2, second vertex p1) into the working frame, then into the stored frame with
    // the flags. With throughVisiblePart, infos on the other side of the edge count only when the
    // straight path to q crosses the edge in their visible part. Empty info when no info gives a finite
    // distance. Throws std::logic_error for an empty list ("!closestSiteInfos.empty()").
    static std::pair<const SiteInfo<T>*, T>
    GetClosestSiteInfoAndDistance(const std::vector<SiteInfo<T>>& closestSiteInfos, int flip, int reversed,
                                  const Vector& p1, const Vector& p2, const Vector& q, bool throughVisiblePart = true);

    // Pushes the source edge's list across a triangle into the target edge's list (see SiteInfo.h for
    // the frames): a = common vertex, p = target's far vertex, b = source's far vertex. True when the
    // target list changed. Throws std::logic_error when a list is not sorted or the source is empty.
    static bool UpdateEdge(std::vector<SiteInfo<T>>& closestSiteInfos,
                           const std::vector<SiteInfo<T>>& srcClosestSiteInfos, int targetFlip, int sourceFlip,
                           int targetReversed, int sourceReversed, const Vector& p, const Vector& a, const Vector& b);

private:
    // An (edge, side) waiting to push its new infos across the side's triangle, keyed by the smallest
    // distance those infos give on the edge. Side 0 pushes into the edge's first triangle. Stale entries
    // (whose key no longer matches the slot's) are skipped when popped.
    struct QueueEntry
    {
        T key;
        std::uint32_t slot;
        bool operator<(const QueueEntry& other) const { return other.key < key; }
    };
    // Buffers of one update, kept so that the propagation allocates only when a list outgrows them.
    struct UpdateScratch
    {
        std::vector<SiteInfo<T>> unfolded;
        std::vector<SiteInfo<T>> merged;
        std::vector<std::tuple<T, T, std::uint32_t>> windows;
    };

    void Propagate();
    void SeedSites();
    // Puts the site's own info on the triangle's three edges.
    void SeedTriangle(std::size_t site, std::uint32_t triangle);
    // Pushes the pending infos of the slot across its triangle into the triangle's two other edges.
    void PushSlot(std::uint32_t slot);
    // UpdateEdge into the edge's list from across the triangle; the infos it adds wait to be pushed
    // into the edge's other triangle, one round after the source's.
    void UpdateFromTriangle(std::uint32_t edge, std::uint32_t face, const std::vector<SiteInfo<T>>& source,
                            int sourceFlip, int targetReversed, int sourceReversed, const Vector& p, const Vector& a,
                            const Vector& b, int round);
    // GetClosestSiteInfoAndDistance for a non-empty list, taking only infos nearer than bound (none:
    // empty info and +infinity).
    static std::pair<const SiteInfo<T>*, T> FindClosestSiteInfo(const std::vector<SiteInfo<T>>& closestSiteInfos,
                                                                int flip, int reversed, const Vector& p1,
                                                                const Vector& p2, const Vector& q,
                                                                bool throughVisiblePart, T bound);
    // The result of UpdateEdge into merged for sorted lists and a non-empty source (the propagation keeps
    // them so; UpdateEdge checks them); false (merged unspecified) when the list stays as it is.
    static bool ComputeUpdate(const std::vector<SiteInfo<T>>& closestSiteInfos,
                              const std::vector<SiteInfo<T>>& srcClosestSiteInfos, int targetFlip, int sourceFlip,
                              int targetReversed, int sourceReversed, const Vector& p, const Vector& a, const Vector& b,
                              UpdateScratch& scratch);

    const std::vector<Vector>* vertices_;
    const std::vector<Face>* faces_;
    EdgeTables edgeTables_;
    PointDistanceMesh<T> distanceMesh_;
    std::vector<Vector> sites_;
    std::vector<std::vector<SiteInfo<T>>> edgeSiteInfos_;
    // Per info of each edge list: bit s set while the info still has to be pushed into the edge's
    // triangle s. Infos already pushed need not go again: the lists they reached only ever get nearer.
    std::vector<std::vector<std::uint8_t>> edgePending_;
    // Triangles the propagation does not cross: a corner on the opposite edge's line (zero area up to
    // rounding) or a zero-length edge; their angles and frames are not defined.
    std::vector<bool> degenerateFaces_;
    // The triangles around vertex v: vertexFaces_[vertexFaceStarts_[v] .. vertexFaceStarts_[v + 1]).
    std::vector<std::uint32_t> vertexFaceStarts_;
    std::vector<std::uint32_t> vertexFaces_;
    // Per slot (2 * edge + side): the key it is queued with (+infinity when not queued), and the round
    // of its pending infos, one more than the round of the slot whose push brought them.
    std::vector<T> slotKeys_;
    std::vector<int> slotRounds_;
    std::vector<QueueEntry> queue_;
    std::vector<SiteInfo<T>> pushed_;
    std::vector<std::uint8_t> flagScratch_;
    UpdateScratch scratch_;
    int roundCap_;
    int roundCount_ = 0;
    bool complete_ = true;
    bool converged_ = true;
};

extern template class VoronoiOnMesh<float>;
extern template class VoronoiOnMesh<double>;

} // namespace Talvor::Geometry::VoronoiOnMesh
