#include "Geometry/Native/VoronoiOnMesh/VoronoiOnMesh.h"

#include "Geometry/Native/VectorUtilities.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtils.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtilsDetail.h"
#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/LogLevel.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>
#include <unordered_map>

namespace Talvor::Geometry::VoronoiOnMesh
{

namespace
{

// The fixed tolerance of the propagation, the single-precision 0.001 in both variants.
template <typename T>
constexpr T Tolerance = T(0.001f);

// The tolerance within which merging and pruning take infos as equal. Double keeps infos apart down to
// 1e-4: with 0.001, an info nearest over a stretch shorter than that was dropped, and distances came out
// up to 0.001 too long (3e-4 relative two edges from a site on a unit-edge sphere).
template <typename T>
constexpr T ListTolerance = std::is_same_v<T, double> ? T(1e-4) : Tolerance<T>;

// Neighbouring windows of one site whose distances differ by at most this fraction of their edge's
// length become one (the longer distance is kept): a tenth of the list tolerance on unit edges, and
// errors of about 1e-6 of the distance where the front has crossed thousands of edges.
template <typename T>
constexpr T WindowMergeFraction = T(1e-5);

// Doubled area below this fraction of the longest edge squared: the smallest angle is below about
// 1e-6 radians, and the sines and crossings of the unfolding no longer mean anything.
constexpr double DegenerateAreaRatio = 1e-6;

template <typename T>
bool IsDegenerateTriangle(const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b, const Matrix<3, 1, T>& c)
{
    const Matrix<3, 1, double> p0(a.x(), a.y(), a.z());
    const Matrix<3, 1, double> p1(b.x(), b.y(), b.z());
    const Matrix<3, 1, double> p2(c.x(), c.y(), c.z());
    const double longest =
        std::max({LengthSquared(Matrix<3, 1, double>(p1 - p0)), LengthSquared(Matrix<3, 1, double>(p2 - p1)),
                  LengthSquared(Matrix<3, 1, double>(p0 - p2))});
    const double doubledArea = Length(Cross(Matrix<3, 1, double>(p1 - p0), Matrix<3, 1, double>(p2 - p0)));
    return !(longest > 0) || !(doubledArea > DegenerateAreaRatio * longest) || !std::isfinite(doubledArea);
}

template <typename T>
bool IsSortedList(const std::vector<SiteInfo<T>>& list)
{
    return std::is_sorted(list.cbegin(), list.cend());
}

// The unsigned order of site indices in which lists are sorted.
template <typename T>
struct SiteIndexLess
{
    bool operator()(const SiteInfo<T>& info, std::uint32_t site) const
    {
        return static_cast<std::uint32_t>(info.siteIndex) < site;
    }
    bool operator()(std::uint32_t site, const SiteInfo<T>& info) const
    {
        return site < static_cast<std::uint32_t>(info.siteIndex);
    }
};

// False for a corner that repeats an earlier corner of its triangle.
bool IsFirstCorner(const std::array<std::uint32_t, 3>& face, std::size_t k)
{
    return (k < 1 || face[k] != face[0]) && (k < 2 || face[k] != face[1]);
}

// True when the info's distance exceeds the other's by more than margin on [from, to] (edge
// coordinates). Their difference changes by at most twice the distance moved along the edge, so it is
// checked at the ends and, where that does not settle it, on halves, down to a few levels.
template <typename T>
bool IsAboveOn(const SiteInfo<T>& info, const SiteInfo<T>& other, T from, T to, T margin, int levels)
{
    const auto difference = [&](T x)
    {
        const Matrix<2, 1, T> point(x, T(0));
        return info.distance + Length(Matrix<2, 1, T>(point - info.position)) - other.distance -
               Length(Matrix<2, 1, T>(point - other.position));
    };
    const T atFrom = difference(from);
    const T atTo = difference(to);
    if (!(atFrom > margin && atTo > margin))
        return false;
    if (T(0.5) * (atFrom + atTo) - (to - from) > margin)
        return true;
    if (levels == 0)
        return false;
    const T middle = T(0.5) * (from + to);
    return IsAboveOn(info, other, from, middle, margin, levels - 1) &&
           IsAboveOn(info, other, middle, to, margin, levels - 1);
}

// True when the info's source lies where the other gives no shorter distance than the info does (less
// slack): by the triangle inequality the info is then nowhere shorter than the other by more than slack.
// Across the edge, pruning keeps an info that ties with the other's whole window (grazing light), so
// there the info must not cover that window or must miss the tie at one of its ends or middle.
template <typename T>
bool IsWithinReachOf(const SiteInfo<T>& info, const SiteInfo<T>& other, T edgeLength, T tolerance, T fractionTolerance,
                     T slack)
{
    if (!(info.distance + slack >= other.distance + Length(Matrix<2, 1, T>(info.position - other.position))))
        return false;
    if ((info.position.y() > T(0)) == (other.position.y() > T(0)))
        return true;
    const T from = other.visibility.startFrac;
    const T to = other.visibility.endFrac;
    if (!(info.visibility.startFrac - fractionTolerance <= from && to <= info.visibility.endFrac + fractionTolerance))
        return true;
    for (const T frac : {from, T(0.5) * (from + to), to})
    {
        const Matrix<2, 1, T> point(frac * edgeLength, T(0));
        if (info.distance + Length(Matrix<2, 1, T>(point - info.position)) - other.distance -
                Length(Matrix<2, 1, T>(point - other.position)) >=
            tolerance)
            return true;
    }
    return false;
}

// True when the list gives every point of the info's visible part a distance shorter by more than
// margin, or an info whose reach holds the info's source, through infos that see the point: pruning
// would drop the info. windows holds the list's visible parts as (start, end, index), ordered by start.
template <typename T>
bool IsDominated(const SiteInfo<T>& info, const std::vector<SiteInfo<T>>& list,
                 const std::vector<std::tuple<T, T, std::uint32_t>>& windows, T edgeLength, T margin, T tolerance,
                 T fractionTolerance, T slack)
{
    const T end = info.visibility.endFrac;
    // Dominated from the start of the info's part up to here.
    T covered = info.visibility.startFrac;
    for (const auto& [windowStart, windowEnd, index] : windows)
    {
        if (windowStart > covered)
            return false;
        if (!(windowEnd > covered))
            continue;
        const T to = std::min(end, windowEnd);
        if (!IsWithinReachOf(info, list[index], edgeLength, tolerance, fractionTolerance, slack) &&
            !IsAboveOn(info, list[index], covered * edgeLength, to * edgeLength, margin, 4))
            return false;
        covered = to;
        if (!(covered < end))
            return true;
    }
    return false;
}

constexpr std::size_t NoInfo = std::numeric_limits<std::size_t>::max();

template <typename T>
bool IsSameSource(const SiteInfo<T>& a, const SiteInfo<T>& b)
{
    return a.siteIndex == b.siteIndex && a.position.x() == b.position.x() && a.position.y() == b.position.y() &&
           a.distance == b.distance;
}

// The info of the sorted list with the same source as info whose window contains info's, NoInfo when
// there is none; at is where info would be inserted. Such an info sorts at or just before at.
template <typename T>
std::size_t FindContainingSource(const std::vector<SiteInfo<T>>& list, std::size_t at, const SiteInfo<T>& info)
{
    const auto contains = [&info](const SiteInfo<T>& other)
    {
        return IsSameSource(other, info) && other.visibility.startFrac <= info.visibility.startFrac &&
               info.visibility.endFrac <= other.visibility.endFrac;
    };
    if (at < list.size() && contains(list[at]))
        return at;
    for (std::size_t k = at; k > 0 && IsSameSource(list[k - 1], info); --k)
        if (contains(list[k - 1]))
            return k - 1;
    return NoInfo;
}

} // namespace

EdgeTables BuildEdgeTables(const std::vector<std::array<std::uint32_t, 3>>& faces, std::size_t vertexCount)
{
    EdgeTables tables;
    const std::size_t reserve = vertexCount + faces.size() + 20;
    tables.edges.reserve(reserve);
    tables.edgeFaces.reserve(reserve);
    tables.faceEdges.resize(faces.size());

    std::unordered_map<std::uint64_t, std::uint32_t> edgeIndices;
    edgeIndices.reserve(reserve);
    for (std::size_t j = 0; j < faces.size(); ++j)
    {
        const auto face = static_cast<std::uint32_t>(j);
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t a = faces[j][static_cast<std::size_t>((k + 1) % 3)];
            const std::uint32_t b = faces[j][static_cast<std::size_t>((k + 2) % 3)];
            const std::uint64_t key = (std::uint64_t(std::min(a, b)) << 32) | std::max(a, b);
            const auto [it, inserted] = edgeIndices.emplace(key, static_cast<std::uint32_t>(tables.edges.size()));
            if (inserted)
            {
                tables.edges.push_back({a, b});
                tables.edgeFaces.push_back({face, EdgeTables::NoFace});
            }
            else
            {
                tables.edgeFaces[it->second][1] = face;
            }
            tables.faceEdges[j][static_cast<std::size_t>(k)] = it->second;
        }
    }
    return tables;
}

template <typename T>
VoronoiOnMesh<T>::VoronoiOnMesh(const std::vector<Vector>& vertices, const std::vector<Face>& faces, int roundCap)
    : vertices_(&vertices), faces_(&faces), edgeTables_(BuildEdgeTables(faces, vertices.size())),
      distanceMesh_(Span<const Vector>(vertices), faces, Matrix<3, 4, T>::Identity()),
      edgeSiteInfos_(edgeTables_.edges.size()), edgePending_(edgeTables_.edges.size()),
      slotKeys_(2 * edgeTables_.edges.size(), std::numeric_limits<T>::infinity()),
      slotRounds_(2 * edgeTables_.edges.size(), 0),
      roundCap_(roundCap > 0 ? roundCap : static_cast<int>(std::clamp<std::size_t>(2 * faces.size(), 1000, INT_MAX)))
{
    degenerateFaces_.resize(faces.size());
    for (std::size_t j = 0; j < faces.size(); ++j)
        degenerateFaces_[j] = IsDegenerateTriangle(vertices[faces[j][0]], vertices[faces[j][1]], vertices[faces[j][2]]);

    // The triangles around each vertex, in triangle order (a corner listed twice in one triangle counts
    // once).
    vertexFaceStarts_.assign(vertices.size() + 1, 0);
    for (const Face& face : faces)
        for (std::size_t k = 0; k < 3; ++k)
            if (IsFirstCorner(face, k))
                ++vertexFaceStarts_[face[k] + 1];
    for (std::size_t v = 0; v < vertices.size(); ++v)
        vertexFaceStarts_[v + 1] += vertexFaceStarts_[v];
    vertexFaces_.resize(vertexFaceStarts_.back());
    std::vector<std::uint32_t> filled(vertexFaceStarts_.begin(), vertexFaceStarts_.end() - 1);
    for (std::size_t j = 0; j < faces.size(); ++j)
        for (std::size_t k = 0; k < 3; ++k)
            if (IsFirstCorner(faces[j], k))
                vertexFaces_[filled[faces[j][k]]++] = static_cast<std::uint32_t>(j);
}

template <typename T>
void VoronoiOnMesh<T>::SetSites(Span<const Vector> points)
{
    if (HasConverged() && static_cast<std::size_t>(points.size()) == sites_.size() &&
        std::equal(points.begin(), points.end(), sites_.begin(),
                   [](const Vector& a, const Vector& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }))
        return;

    complete_ = false;
    converged_ = false;
    roundCount_ = 0;
    sites_.assign(points.begin(), points.end());
    for (std::vector<SiteInfo<T>>& list : edgeSiteInfos_)
        list.clear();
    for (std::vector<std::uint8_t>& flags : edgePending_)
        flags.clear();
    std::fill(slotKeys_.begin(), slotKeys_.end(), std::numeric_limits<T>::infinity());
    std::fill(slotRounds_.begin(), slotRounds_.end(), 0);
    queue_.clear();
    if (!sites_.empty())
        Propagate();
    else
        converged_ = true;
    complete_ = true;
}

template <typename T>
void VoronoiOnMesh<T>::Propagate()
{
    // Nearest first: a stretch of the surface is mostly reached by its shortest paths before the longer
    // ones, which then add little. The round of a slot counts the triangles crossed to it, so the cap
    // still stops a front that would never settle.
    SeedSites();
    while (!queue_.empty())
    {
        std::pop_heap(queue_.begin(), queue_.end());
        const QueueEntry entry = queue_.back();
        queue_.pop_back();
        if (entry.key != slotKeys_[entry.slot])
            continue;
        slotKeys_[entry.slot] = std::numeric_limits<T>::infinity();
        if (slotRounds_[entry.slot] > roundCap_)
            continue;
        PushSlot(entry.slot);
    }
    const auto left = static_cast<std::size_t>(
        std::count_if(slotRounds_.begin(), slotRounds_.end(), [](int round) { return round != 0; }));
    converged_ = left == 0;
    if (!converged_)
    {
        Log::ILogger* logger = Log::GetGlobalLogger();
        if (Log::LogLevels::Warning <= logger->GetLevel())
            logger->LogMessage(Log::LogLevels::Warning,
                               fmt::format("Geodesic propagation stopped after {} rounds with {} edges still to "
                                           "push; distances beyond them are missing or too long.",
                                           roundCount_, left),
                               TALVOR_SOURCE_LOCATION(), 1);
    }
}

template <typename T>
void VoronoiOnMesh<T>::SeedTriangle(std::size_t site, std::uint32_t t)
{
    const std::vector<Vector>& vertices = *vertices_;
    const std::vector<SiteInfo<T>> source{SiteInfo<T>(static_cast<std::int32_t>(site))};
    for (int k = 0; k < 3; ++k)
    {
        const std::uint32_t e = edgeTables_.faceEdges[t][static_cast<std::size_t>(k)];
        const std::array<std::uint32_t, 2>& edge = edgeTables_.edges[e];
        UpdateFromTriangle(e, t, source, 0, 0, 1, vertices[edge[1]], vertices[edge[0]], sites_[site], 0);
    }
}

template <typename T>
void VoronoiOnMesh<T>::SeedSites()
{
    constexpr T tolerance = Tolerance<T>;
    const std::vector<Vector>& vertices = *vertices_;
    const std::vector<Face>& faces = *faces_;
    for (std::size_t i = 0; i < sites_.size(); ++i)
    {
        const Vector& site = sites_[i];
        const int triangle = distanceMesh_.GetClosestSurfacePosition(site, nullptr).triangleIndex;
        if (triangle < 0)
            continue;
        const auto t = static_cast<std::uint32_t>(triangle);
        SeedTriangle(i, t);

        // A site on a vertex or an edge of its triangle lies in the triangles around it as well. They
        // are seeded too: propagation cannot carry a source that lies on the edge it crosses, and
        // would reach their far edges only bent around their corners.
        const Face& face = faces[t];
        bool atVertex = false;
        for (const std::uint32_t corner : face)
        {
            if (!(Length(Vector(site - vertices[corner])) < tolerance))
                continue;
            atVertex = true;
            for (std::uint32_t j = vertexFaceStarts_[corner]; j < vertexFaceStarts_[corner + 1]; ++j)
                if (vertexFaces_[j] != t)
                    SeedTriangle(i, vertexFaces_[j]);
            break;
        }
        if (atVertex)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t e = edgeTables_.faceEdges[t][static_cast<std::size_t>(k)];
            const std::array<std::uint32_t, 2>& faceIndices = edgeTables_.edgeFaces[e];
            if (faceIndices[1] == EdgeTables::NoFace)
                continue;
            const Vector& a = vertices[edgeTables_.edges[e][0]];
            const Vector& b = vertices[edgeTables_.edges[e][1]];
            const Vector along = b - a;
            const T lengthSquared = LengthSquared(along);
            if (!(lengthSquared > T(0)))
                continue;
            const T f = std::clamp(Dot(Vector(site - a), along) / lengthSquared, T(0), T(1));
            if (Length(Vector(site - (a + f * along))) < tolerance)
                SeedTriangle(i, faceIndices[0] == t ? faceIndices[1] : faceIndices[0]);
        }
    }
}

template <typename T>
void VoronoiOnMesh<T>::PushSlot(std::uint32_t slot)
{
    const std::uint32_t e = slot / 2;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (slot % 2));
    const std::uint32_t f = edgeTables_.edgeFaces[e][slot % 2];
    const int round = slotRounds_[slot];
    slotRounds_[slot] = 0;
    roundCount_ = std::max(roundCount_, round);

    const std::vector<SiteInfo<T>>& list = edgeSiteInfos_[e];
    std::vector<std::uint8_t>& flags = edgePending_[e];
    pushed_.clear();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (flags[i] & bit)
        {
            flags[i] = static_cast<std::uint8_t>(flags[i] & ~bit);
            pushed_.push_back(list[i]);
        }
    // A degenerate triangle has no plane to unfold into; paths go around it through its neighbours.
    if (pushed_.empty() || degenerateFaces_[f])
        return;

    const std::vector<Vector>& vertices = *vertices_;
    const std::vector<Face>& faces = *faces_;
    const std::array<std::uint32_t, 2>& sourceEdge = edgeTables_.edges[e];
    const int sourceFlip = edgeTables_.edgeFaces[e][1] == f ? 1 : 0;
    for (int k = 0; k < 3; ++k)
    {
        const std::uint32_t t = edgeTables_.faceEdges[f][static_cast<std::size_t>(k)];
        if (t == e)
            continue;
        const std::uint32_t c = faces[f][static_cast<std::size_t>(k)];
        const std::uint32_t common = sourceEdge[0] == c ? sourceEdge[1] : sourceEdge[0];
        const std::array<std::uint32_t, 2>& targetEdge = edgeTables_.edges[t];
        const std::uint32_t far = targetEdge[0] == common ? targetEdge[1] : targetEdge[0];
        UpdateFromTriangle(t, f, pushed_, sourceFlip, common == targetEdge[1] ? 1 : 0, common == sourceEdge[1] ? 1 : 0,
                           vertices[far], vertices[common], vertices[c], round);
    }
}

template <typename T>
void VoronoiOnMesh<T>::UpdateFromTriangle(std::uint32_t t, std::uint32_t f, const std::vector<SiteInfo<T>>& source,
                                          int sourceFlip, int targetReversed, int sourceReversed, const Vector& p,
                                          const Vector& a, const Vector& b, int round)
{
    const std::array<std::uint32_t, 2>& faces = edgeTables_.edgeFaces[t];
    std::vector<SiteInfo<T>>& list = edgeSiteInfos_[t];
    if (!ComputeUpdate(list, source, faces[1] == f ? 1 : 0, sourceFlip, targetReversed, sourceReversed, p, a, b,
                       scratch_))
        return;

    // Infos kept from the old list keep their flags; new ones wait for the other triangle, keyed by the
    // nearest point of their visible part.
    const std::vector<SiteInfo<T>>& merged = scratch_.merged;
    std::vector<std::uint8_t>& flags = edgePending_[t];
    const bool border = faces[1] == EdgeTables::NoFace;
    const std::uint32_t side = faces[0] == f ? 1 : 0;
    const auto bit = static_cast<std::uint8_t>(border ? 0u : 1u << side);
    const T edgeLength = border ? T(0) : Length(Vector(p - a));
    T key = std::numeric_limits<T>::infinity();
    flagScratch_.resize(merged.size());
    std::size_t j = 0;
    for (std::size_t i = 0; i < merged.size(); ++i)
    {
        const SiteInfo<T>& info = merged[i];
        while (j < list.size() && list[j] < info)
            ++j;
        if (j < list.size() && list[j] == info)
        {
            flagScratch_[i] = flags[j];
            continue;
        }
        // A part of an old info's window (the rest went to a nearer source) lights nothing its whole
        // window did not; it is pushed only if the whole was still waiting.
        const std::size_t container = FindContainingSource(list, j, info);
        if (container != NoInfo)
        {
            flagScratch_[i] = flags[container];
            continue;
        }
        // Otherwise changed windows of an old source (one grown back over a stretch a nearer info left)
        // still owe what the old ones had to push, whichever triangle the change came from.
        std::uint8_t owed = 0;
        for (std::size_t k = j; k < list.size() && IsSameSource(list[k], info); ++k)
            owed = static_cast<std::uint8_t>(owed | flags[k]);
        for (std::size_t k = j; k > 0 && IsSameSource(list[k - 1], info); --k)
            owed = static_cast<std::uint8_t>(owed | flags[k - 1]);
        flagScratch_[i] = static_cast<std::uint8_t>(bit | owed);
        if (bit)
        {
            const T start = info.visibility.startFrac * edgeLength;
            const T end = info.visibility.endFrac * edgeLength;
            const T x = info.position.x();
            const T dx = x < start ? start - x : (x > end ? x - end : T(0));
            key = std::min(key, info.distance + std::sqrt(dx * dx + Square(info.position.y())));
        }
    }
    list.swap(scratch_.merged);
    flags.swap(flagScratch_);
    // Nothing new (the change only dropped infos), or nowhere to push it.
    if (!(key < std::numeric_limits<T>::infinity()))
        return;
    const std::uint32_t slot = 2 * t + side;
    slotRounds_[slot] = std::max(slotRounds_[slot], round + 1);
    if (!(key < slotKeys_[slot]))
        return;
    slotKeys_[slot] = key;
    queue_.push_back({key, slot});
    std::push_heap(queue_.begin(), queue_.end());
}

template <typename T>
bool VoronoiOnMesh<T>::ComputeUpdate(const std::vector<SiteInfo<T>>& closestSiteInfos,
                                     const std::vector<SiteInfo<T>>& srcClosestSiteInfos, int targetFlip,
                                     int sourceFlip, int targetReversed, int sourceReversed, const Vector& p,
                                     const Vector& a, const Vector& b, UpdateScratch& scratch)
{
    constexpr T tolerance = Tolerance<T>;
    const bool fresh = IsFreshSiteInfoList(srcClosestSiteInfos);
    const T edgeLength = Length(Vector(p - a));
    // A zero-length edge has no frame; it only occurs in triangles the propagation does not cross.
    if (!(edgeLength > T(0)))
        return false;

    // Edges shorter than the tolerance would take it as a fraction above 1 and lose every info.
    const T edgeTolerance = std::min(ListTolerance<T>, T(0.25) * edgeLength);
    const T fractionTolerance = edgeTolerance / edgeLength;
    std::vector<SiteInfo<T>>& unfolded = scratch.unfolded;
    unfolded.assign(srcClosestSiteInfos.begin(), srcClosestSiteInfos.end());
    const Matrix<2, 1, T> sourceFarPoint =
        UnfoldSiteInfos(unfolded, sourceFlip, sourceReversed, p, a, b, fresh, tolerance);
    std::vector<SiteInfo<T>> projected =
        fresh ? unfolded
              : SiteInfoUtils::ProjectSiteInfos(unfolded, targetReversed, sourceReversed, edgeLength, sourceFarPoint);
    if (projected.empty())
        return false;
    ToStoredEdgeFrame(projected, targetFlip, targetReversed, edgeLength);

    // New infos that the list beats by more than twice the tolerance wherever they see the edge would
    // only be swept away again.
    if (!closestSiteInfos.empty())
    {
        std::vector<std::tuple<T, T, std::uint32_t>>& windows = scratch.windows;
        windows.clear();
        for (std::size_t i = 0; i < closestSiteInfos.size(); ++i)
            windows.emplace_back(closestSiteInfos[i].visibility.startFrac, closestSiteInfos[i].visibility.endFrac,
                                 static_cast<std::uint32_t>(i));
        std::sort(windows.begin(), windows.end());
        const T margin = T(2) * edgeTolerance;
        const T slack = T(1e-3) * edgeTolerance;
        projected.erase(std::remove_if(projected.begin(), projected.end(),
                                       [&](const SiteInfo<T>& info) {
                                           return IsDominated(info, closestSiteInfos, windows, edgeLength, margin,
                                                              edgeTolerance, fractionTolerance, slack);
                                       }),
                        projected.end());
        if (projected.empty())
            return false;
    }

    std::vector<SiteInfo<T>>& merged = scratch.merged;
    merged = SiteInfoUtils::MergeSiteInfos(closestSiteInfos, std::move(projected), edgeTolerance, fractionTolerance);
    if (merged == closestSiteInfos)
        return false;
    TALVOR_SITE_INFO_REQUIRE(IsSortedList(merged), "is_sorted( mergedSiteInfos.cbegin(), mergedSiteInfos.cend() )");

    // The lower envelope as disjoint windows: each info only where it is nearest, so that its push
    // lights no more of the next edges than it reaches first.
    merged = GetLowerEnvelopeSiteInfos(merged, edgeLength, edgeTolerance, fractionTolerance, edgeTolerance,
                                       WindowMergeFraction<T> * edgeLength);
    if (merged == closestSiteInfos)
        return false;
    return true;
}

template <typename T>
bool VoronoiOnMesh<T>::UpdateEdge(std::vector<SiteInfo<T>>& closestSiteInfos,
                                  const std::vector<SiteInfo<T>>& srcClosestSiteInfos, int targetFlip, int sourceFlip,
                                  int targetReversed, int sourceReversed, const Vector& p, const Vector& a,
                                  const Vector& b)
{
    TALVOR_SITE_INFO_REQUIRE(IsSortedList(closestSiteInfos),
                             "is_sorted( closestSiteInfos.cbegin(), closestSiteInfos.cend() )");
    TALVOR_SITE_INFO_REQUIRE(IsSortedList(srcClosestSiteInfos),
                             "is_sorted( srcClosestSiteInfos.cbegin(), srcClosestSiteInfos.cend() )");
    TALVOR_SITE_INFO_REQUIRE(!srcClosestSiteInfos.empty(), "!srcClosestSiteInfos.empty()");
    UpdateScratch scratch;
    if (!ComputeUpdate(closestSiteInfos, srcClosestSiteInfos, targetFlip, sourceFlip, targetReversed, sourceReversed, p,
                       a, b, scratch))
        return false;
    closestSiteInfos.swap(scratch.merged);
    return true;
}

template <typename T>
std::pair<const SiteInfo<T>*, T>
VoronoiOnMesh<T>::GetClosestSiteInfoAndDistance(const std::vector<SiteInfo<T>>& closestSiteInfos, int flip,
                                                int reversed, const Vector& p1, const Vector& p2, const Vector& q,
                                                bool throughVisiblePart)
{
    TALVOR_SITE_INFO_REQUIRE(!closestSiteInfos.empty(), "!closestSiteInfos.empty()");
    return FindClosestSiteInfo(closestSiteInfos, flip, reversed, p1, p2, q, throughVisiblePart,
                               std::numeric_limits<T>::infinity());
}

template <typename T>
std::pair<const SiteInfo<T>*, T> VoronoiOnMesh<T>::FindClosestSiteInfo(const std::vector<SiteInfo<T>>& closestSiteInfos,
                                                                       int flip, int reversed, const Vector& p1,
                                                                       const Vector& p2, const Vector& q,
                                                                       bool throughVisiblePart, T bound)
{
    const T edgeLength = Length(Vector(p1 - p2));
    thread_local std::vector<SiteInfo<T>> point(1);
    point.resize(1);
    point.front() = SiteInfo<T>(-1);
    UnfoldSiteInfos(point, 0, 1, p1, p2, q, true, Tolerance<T>);
    ToStoredEdgeFrame(point, flip, reversed, edgeLength);

    // An info stands for straight paths through its visible part of the edge. The line from its source
    // through the point must meet the edge there: beyond the point when the source lies on the point's
    // side (the path runs on to the edge), before it otherwise. An info that fails this lies behind a
    // corner or a window end from the point and would give too short a distance.
    const Matrix<2, 1, T>& unfoldedPoint = point.front().position;
    const T fractionTolerance = Tolerance<T> / edgeLength;
    T bestDistance = bound;
    const SiteInfo<T>* best = nullptr;
    for (const SiteInfo<T>& info : closestSiteInfos)
    {
        // Most infos are farther than the best so far; the squares tell without a root.
        const T slack = bestDistance - info.distance;
        if (!(slack > T(0)) || (slack < std::numeric_limits<T>::infinity() &&
                                !(LengthSquared(Matrix<2, 1, T>(unfoldedPoint - info.position)) < slack * slack)))
            continue;
        const T d = Length(Matrix<2, 1, T>(unfoldedPoint - info.position)) + info.distance;
        if (!(d < bestDistance))
            continue;
        const T sourceY = info.position.y();
        const T pointY = unfoldedPoint.y();
        if (throughVisiblePart && sourceY != T(0))
        {
            const bool sameSide = (sourceY > T(0)) == (pointY > T(0)) && pointY != T(0);
            if (sameSide && !(std::abs(pointY) < std::abs(sourceY)))
                continue;
            const T crossing =
                (info.position.x() + (unfoldedPoint.x() - info.position.x()) * sourceY / (sourceY - pointY)) /
                edgeLength;
            if (!(crossing >= info.visibility.startFrac - fractionTolerance &&
                  crossing <= info.visibility.endFrac + fractionTolerance))
                continue;
        }
        bestDistance = d;
        best = &info;
    }
    return {best, best ? bestDistance : std::numeric_limits<T>::infinity()};
}

template <typename T>
typename VoronoiOnMesh<T>::ClosestSite VoronoiOnMesh<T>::GetClosestSite(const Vector& point, Vector* direction) const
{
    ClosestSite best;
    if (direction)
        *direction = Vector::Zero();
    const int triangle = distanceMesh_.GetClosestSurfacePosition(point, nullptr).triangleIndex;
    if (triangle < 0)
        return best;
    const auto t = static_cast<std::uint32_t>(triangle);
    const std::vector<Vector>& vertices = *vertices_;
    const std::vector<Face>& faces = *faces_;

    // A point on a vertex is reached through any triangle around it. Its nearest triangle's edges alone
    // can miss the shortest path: the edges through the vertex hold what arrives along them only where
    // it is nearest for more than the tolerance, and a path may come in through the next triangle. Such
    // a path crosses that triangle's edge opposite the vertex, so of the other triangles only that edge
    // is asked.
    std::uint32_t corner = EdgeTables::NoFace;
    for (const std::uint32_t c : faces[t])
        if (Length(Vector(point - vertices[c])) < Tolerance<T>)
        {
            corner = c;
            break;
        }
    const std::uint32_t* around = &t;
    std::size_t aroundCount = 1;
    if (corner != EdgeTables::NoFace)
    {
        around = vertexFaces_.data() + vertexFaceStarts_[corner];
        aroundCount = vertexFaceStarts_[corner + 1] - vertexFaceStarts_[corner];
    }

    Vector toSource = Vector::Zero();
    // Rounding can leave a point outside every visible part; it then takes the nearest info regardless.
    for (int pass = 0; pass < 2 && best.siteIndex == -1; ++pass)
        for (std::size_t j = 0; j < aroundCount; ++j)
        {
            const std::uint32_t f = around[j];
            const Face& face = faces[f];
            for (int k = 0; k < 3; ++k)
            {
                if (f != t && face[static_cast<std::size_t>(k)] != corner)
                    continue;
                const std::uint32_t e = edgeTables_.faceEdges[f][static_cast<std::size_t>(k)];
                const std::vector<SiteInfo<T>>& list = edgeSiteInfos_[e];
                if (list.empty())
                    continue;
                const std::array<std::uint32_t, 2>& edge = edgeTables_.edges[e];
                const bool secondFace = edgeTables_.edgeFaces[e][1] == f;
                const Vector& first = vertices[edge[0]];
                const Vector& second = vertices[edge[1]];
                const auto [info, d] =
                    FindClosestSiteInfo(list, secondFace ? 1 : 0, 0, second, first, point, pass == 0,
                                        best.siteIndex == -1 ? std::numeric_limits<T>::infinity() : best.distance);
                if (!info || !(best.siteIndex == -1 || d < best.distance))
                    continue;
                best.siteIndex = info->siteIndex;
                best.distance = d;
                if (direction)
                {
                    Vector up = vertices[face[static_cast<std::size_t>(k)]] - first;
                    if (secondFace)
                        up = -up;
                    Vector along = second - first;
                    Vector3Normalize(along);
                    const Matrix<3, 4, T> frame = Matrix<3, 4, T>::LookAt(first, along, up);
                    const Vector source =
                        frame.Column(3) + info->position.x() * frame.Column(2) + info->position.y() * frame.Column(1);
                    toSource = source - point;
                }
            }
        }
    if (direction && best.siteIndex != -1)
        *direction = Vector3Normalize(toSource);
    return best;
}

template <typename T>
std::vector<std::pair<bool, std::uint32_t>> VoronoiOnMesh<T>::GetSiteEdges(int siteIndex) const
{
    std::vector<std::pair<bool, std::uint32_t>> result;
    const auto site = static_cast<std::uint32_t>(siteIndex);
    for (std::size_t e = 0; e < edgeSiteInfos_.size(); ++e)
    {
        const std::vector<SiteInfo<T>>& list = edgeSiteInfos_[e];
        const auto [begin, end] = std::equal_range(list.begin(), list.end(), site, SiteIndexLess<T>());
        if (begin == end)
            continue;
        const bool whole = list.size() == 1 || (begin == list.begin() && end == list.end());
        result.emplace_back(!whole, static_cast<std::uint32_t>(e));
    }
    result.shrink_to_fit();
    return result;
}

template class VoronoiOnMesh<float>;
template class VoronoiOnMesh<double>;

} // namespace Talvor::Geometry::VoronoiOnMesh
