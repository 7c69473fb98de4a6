// Pruning an edge's list to the infos on the lower envelope of their distance functions along the edge.
// The sweep walks through the fractions where infos become visible or invisible; on every stretch in
// between it follows the envelope from the stretch's start to its end, switching from the current info
// to another where their distances become equal (on the bisector of the two positions for equal
// accumulated distances, else on a hyperbola branch), and keeps every info that is lowest somewhere
// together with those that tie with it.

#include "Geometry/Native/VectorUtilities.h"
#include "Geometry/Native/VoronoiOnMesh/PlaneGeometry.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtils.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtilsDetail.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace Talvor::Geometry::VoronoiOnMesh
{

namespace
{

template <typename T>
using Vector2 = Matrix<2, 1, T>;

template <typename T>
T Distance(const Vector2<T>& a, const Vector2<T>& b)
{
    return Length(Vector2<T>(a - b));
}

// Working storage of one sweep, reused by every stretch and every switch.
template <typename T>
struct SweepState
{
    const std::vector<SiteInfo<T>>& siteInfos;
    Line2<T> edgeLine;
    T tol;
    T tol2;
    // One flag per info: nearest somewhere, or tied with such an info.
    std::vector<std::uint8_t> kept = {};
    std::vector<std::uint32_t> visible = {};
    std::vector<std::uint32_t> candidates = {};
    std::vector<std::pair<T, std::uint32_t>> ranked = {};
    // With recordPieces, the walk's stretches in order: the info lowest on each and where it starts.
    bool recordPieces = false;
    std::vector<std::pair<std::uint32_t, T>> pieces = {};

    void Keep(std::uint32_t index) { kept[index] = 1; }
    void Lowest(std::uint32_t index, T fromX)
    {
        if (recordPieces)
            pieces.emplace_back(index, fromX);
    }
};

// Where one info stops and the other becomes nearer along a ray from p: wins tells whether current is
// the nearer one for ray parameters in (low, high); outside them other is.
template <typename T>
struct DominanceInterval
{
    T low;
    T high;
    bool wins;
};

template <typename T>
DominanceInterval<T> GetDominanceInterval(const Line2<T>& ray, const SiteInfo<T>& current, const SiteInfo<T>& other,
                                          T tol)
{
    constexpr T infinity = std::numeric_limits<T>::infinity();
    const T b = other.distance - current.distance;
    const T g = Distance(other.position, current.position);
    // One lies on a straight shadow ray of the other: the one with the smaller distance is nearer everywhere.
    if (std::abs(g - std::abs(b)) < tol)
        return {-infinity, infinity, b >= T(0)};
    if (std::abs(b) < tol)
    {
        const std::optional<Vector2<T>> crossing =
            IntersectLines(ray, GetPerpendicularBisector(current.position, other.position));
        if (crossing)
            return {-infinity, Dot(Vector2<T>(*crossing - ray.origin), ray.direction),
                    Dot(ray.direction, Vector2<T>(other.position - current.position)) > T(0)};
        return {-infinity, infinity,
                LengthSquared(Vector2<T>(ray.origin - other.position)) >=
                    LengthSquared(Vector2<T>(ray.origin - current.position))};
    }
    const bool otherIsLower = b < T(0);
    const Vector2<T>& focus1 = otherIsLower ? other.position : current.position;
    const Vector2<T>& focus2 = otherIsLower ? current.position : other.position;
    const std::optional<LineInterval<T>> beyond = GetHyperbolaBranchInterval(ray, focus1, focus2, std::abs(b));
    if (!beyond || beyond->high - beyond->low < tol)
        return {-infinity, infinity, b >= T(0)};
    return {beyond->low, beyond->high, otherIsLower};
}

// The parameter along the ray where other, not nearer at its origin, becomes as near as current.
template <typename T>
std::optional<T> GetCrossingDistance(const Line2<T>& ray, const SiteInfo<T>& current, const SiteInfo<T>& other, T tol)
{
    const T b = other.distance - current.distance;
    if (Distance(ray.origin, current.position) > Distance(ray.origin, other.position) + b)
        return std::nullopt;
    const T g = Distance(other.position, current.position);
    if (std::abs(g - std::abs(b)) < tol)
        return std::nullopt;
    if (std::abs(b) < tol)
        return IntersectRayWithLine(ray, GetPerpendicularBisector(current.position, other.position));
    const bool currentIsLower = b >= T(0);
    return IntersectRayWithHyperbolaBranch(ray, currentIsLower ? current.position : other.position,
                                           currentIsLower ? other.position : current.position, std::abs(b));
}

// The given infos whose distance at p lies within tolerance of the smallest, nearest first (equal ones by
// index), into state.candidates.
template <typename T>
void GetClosestToPointSiteInfoIndices(SweepState<T>& state, const Vector2<T>& p, T tolerance)
{
    state.ranked.clear();
    for (const std::uint32_t i : state.visible)
    {
        const SiteInfo<T>& info = state.siteInfos[i];
        T e = LengthSquared(Vector2<T>(p - info.position));
        if (info.distance != T(0))
            e = Square(SquareRootOfLengthSquared(e) + info.distance);
        state.ranked.emplace_back(e, i);
    }
    std::sort(state.ranked.begin(), state.ranked.end());
    // The nearest is always a candidate: at large coordinates the rounded root, squared, can fall below
    // the square it came from.
    const T nearest = state.ranked.front().first;
    const T bound = std::max(Square(SquareRootOfLengthSquared(nearest) + tolerance), nearest);
    state.candidates.clear();
    for (const auto& [e, i] : state.ranked)
    {
        if (!(e <= bound))
            break;
        state.candidates.push_back(i);
    }
}

// Of the candidates, which tie at x on the edge, the one that is lowest just beyond x; candidates that
// tie with it in a way that keeps both are kept.
template <typename T>
std::uint32_t ChooseContinuingSiteInfo(SweepState<T>& state, T x)
{
    const T tol = state.tol;
    const Vector2<T> p = state.edgeLine.origin + x * state.edgeLine.direction;
    const Vector2<T>& d = state.edgeLine.direction;
    std::uint32_t chosen = state.candidates.front();
    for (std::size_t k = 1; k < state.candidates.size(); ++k)
    {
        const std::uint32_t j = state.candidates[k];
        const SiteInfo<T>& q = state.siteInfos[chosen];
        const SiteInfo<T>& r = state.siteInfos[j];
        const T l = r.distance - q.distance;
        const T w = std::abs(l);
        const T v = Distance(r.position, q.position);
        if (w < tol)
        {
            // The same source, or its mirror image in the edge: they tie along the whole edge.
            if (v < tol || LengthSquared(Vector2<T>(ReflectPoint(state.edgeLine, r.position) - q.position)) < tol * tol)
            {
                state.Keep(j);
                continue;
            }
        }
        if (std::abs(v - w) < tol)
        {
            // One lies on a straight shadow ray of the other: the lower distance is nearer everywhere.
            if (l < T(0))
                chosen = j;
            continue;
        }
        if (w >= tol)
        {
            const Vector2<T>& lower = l > T(0) ? q.position : r.position;
            const Vector2<T>& higher = l > T(0) ? r.position : q.position;
            const Vector2<T> g = Vector2Normalize(GetHyperbolaTangent(p, lower, higher, w));
            if (std::abs(g.x() * d.y() - g.y() * d.x()) < state.tol2)
            {
                // The curve of equal distances runs along the edge here: both stay.
                if (l > T(0))
                {
                    state.Keep(j);
                }
                else
                {
                    state.Keep(chosen);
                    chosen = j;
                }
                continue;
            }
        }
        const DominanceInterval<T> interval = GetDominanceInterval(Line2<T>{p, d}, q, r, tol);
        const bool startsHere = std::abs(interval.low) < tol;
        if (startsHere || std::abs(interval.high) < tol)
        {
            if (interval.wins == startsHere)
            {
                state.Keep(j);
            }
            else
            {
                state.Keep(chosen);
                chosen = j;
            }
        }
        else
        {
            const bool inside = interval.low < T(0) && interval.high > T(0);
            if (interval.wins != inside)
                chosen = j;
        }
    }
    return chosen;
}

// The infos that take over from current first after x (within tol of each other), into
// state.candidates, and where; no candidates when current stays lowest up to endX.
template <typename T>
T GetNextSwitch(SweepState<T>& state, std::uint32_t current, T x, T endX)
{
    const T tol = state.tol;
    // The probe starts at least one representable step beyond x, so every switch moves on even where
    // the tolerance is below the spacing of the coordinates (long float edges).
    T probeX = x + tol;
    if (!(probeX > x))
        probeX = std::nextafter(x, std::numeric_limits<T>::infinity());
    const T step = probeX - x;
    const Line2<T> probe{state.edgeLine.origin + probeX * state.edgeLine.direction, state.edgeLine.direction};

    T nextX = endX;
    state.ranked.clear();
    const SiteInfo<T>& currentInfo = state.siteInfos[current];
    const auto valueAt = [](const SiteInfo<T>& info, T at)
    { return info.distance + Distance(info.position, Vector2<T>(at, T(0))); };
    const T currentAtProbe = valueAt(currentInfo, probeX);
    for (const std::uint32_t j : state.visible)
    {
        if (j == current)
            continue;
        // An info above the current one on the whole stretch left (each distance is convex along the edge,
        // so the current one is highest at an end) cannot take over on it.
        {
            const T to = nextX + tol;
            const SiteInfo<T>& other = state.siteInfos[j];
            const T ox = other.position.x();
            const T dx = ox < probeX ? probeX - ox : (ox > to ? ox - to : T(0));
            const T lowest = other.distance + std::sqrt(dx * dx + Square(other.position.y()));
            if (lowest > std::max(currentAtProbe, valueAt(currentInfo, to)) + tol)
                continue;
        }
        const std::optional<T> u = GetCrossingDistance(probe, state.siteInfos[current], state.siteInfos[j], tol);
        if (!u)
            continue;
        const T offset = *u + step;
        const T position = x + offset;
        if (!(position < nextX + tol))
            continue;
        state.ranked.emplace_back(offset, j);
        if (position < nextX)
            nextX = position;
    }
    state.candidates.clear();
    if (state.ranked.empty())
        return nextX;
    std::sort(state.ranked.begin(), state.ranked.end());
    const T bound = state.ranked.front().first + tol;
    for (const auto& [offset, j] : state.ranked)
    {
        if (!(offset <= bound))
            break;
        state.candidates.push_back(j);
    }
    return nextX;
}

// Walks the lower envelope of the visible infos from startX to endX, keeping every info met.
template <typename T>
void KeepSegmentClosestSiteInfos(SweepState<T>& state, T startX, T endX)
{
    GetClosestToPointSiteInfoIndices(state, Vector2<T>(startX, T(0)), T(2) * state.tol);
    std::uint32_t current = ChooseContinuingSiteInfo(state, startX);
    state.Keep(current);
    state.Lowest(current, startX);
    T x = startX;
    for (;;)
    {
        const T nextX = GetNextSwitch(state, current, x, endX);
        if (state.candidates.empty())
            return;
        current = ChooseContinuingSiteInfo(state, nextX);
        state.Keep(current);
        state.Lowest(current, nextX);
        x = nextX;
    }
}

} // namespace

namespace
{

template <typename T>
void FillSiteInfoVisibilityChanges(const std::vector<SiteInfo<T>>& siteInfos, const SiteInfoIndexLists& lists,
                                   std::vector<SiteInfoVisibilityChange<T>>& siteInfoVisibilityChanges)
{
    siteInfoVisibilityChanges.clear();
    siteInfoVisibilityChanges.reserve(2 * lists.GetSize(SiteInfoIndexLists::Resting));
    lists.ForEachNode(SiteInfoIndexLists::Resting,
                      [&](SiteInfoIndexLists::Node node)
                      {
                          const SiteInfoVisibility<T>& visibility = siteInfos[lists.GetIndex(node)].visibility;
                          siteInfoVisibilityChanges.push_back({node, visibility.startFrac, true});
                          siteInfoVisibilityChanges.push_back({node, visibility.endFrac, false});
                      });
    std::sort(siteInfoVisibilityChanges.begin(), siteInfoVisibilityChanges.end(),
              [](const SiteInfoVisibilityChange<T>& a, const SiteInfoVisibilityChange<T>& b)
              {
                  if (a.frac != b.frac)
                      return a.frac < b.frac;
                  return !a.show && b.show;
              });
    TALVOR_REQUIRE(!siteInfoVisibilityChanges.empty(), "");
    TALVOR_REQUIRE(siteInfoVisibilityChanges.front().frac == 0, "");
    TALVOR_REQUIRE(siteInfoVisibilityChanges.front().show == true, "");
    TALVOR_REQUIRE(siteInfoVisibilityChanges.back().frac == 1, "");
    TALVOR_REQUIRE(siteInfoVisibilityChanges.back().show == false, "");
}

} // namespace

template <typename T>
std::vector<SiteInfoVisibilityChange<T>> CreateSiteInfoVisibilityChanges(const std::vector<SiteInfo<T>>& siteInfos,
                                                                         const SiteInfoIndexLists& lists)
{
    std::vector<SiteInfoVisibilityChange<T>> siteInfoVisibilityChanges;
    FillSiteInfoVisibilityChanges(siteInfos, lists, siteInfoVisibilityChanges);
    return siteInfoVisibilityChanges;
}

namespace
{

// The sweep over prepared changes into the state's kept flags (and pieces).
template <typename T>
void SweepVisibilityChanges(SweepState<T>& state, SiteInfoIndexLists& lists,
                            const std::vector<SiteInfoVisibilityChange<T>>& siteInfoVisibilityChanges, T edgeLength,
                            T maxRelError)
{
    TALVOR_REQUIRE(!siteInfoVisibilityChanges.empty(), "");
    const std::size_t siteInfoIndicesCount = lists.GetSize(SiteInfoIndexLists::Resting);
    state.visible.reserve(siteInfoIndicesCount);
    state.candidates.reserve(siteInfoIndicesCount);
    state.ranked.reserve(siteInfoIndicesCount);

    const std::size_t changeCount = siteInfoVisibilityChanges.size();
    std::size_t k = 0;
    T startFrac = siteInfoVisibilityChanges.front().frac;
    while (k < changeCount)
    {
        // A group is every change within maxRelError of its first one. The distance is compared as a
        // difference: on a long edge maxRelError is below the spacing of fractions near 1, where
        // startFrac + maxRelError would round back to startFrac and split equal fractions apart.
        startFrac = siteInfoVisibilityChanges[k].frac;
        do
        {
            const SiteInfoVisibilityChange<T>& change = siteInfoVisibilityChanges[k];
            lists.MoveToBack(change.indexNode, change.show ? SiteInfoIndexLists::Visible : SiteInfoIndexLists::Resting);
            ++k;
        } while (k < changeCount && siteInfoVisibilityChanges[k].frac - startFrac < maxRelError);
        if (k == changeCount)
            break;

        const T endFrac = siteInfoVisibilityChanges[k].frac;
        TALVOR_SITE_INFO_REQUIRE(startFrac < endFrac, "startFrac < endFrac");
        TALVOR_SITE_INFO_REQUIRE(!lists.IsEmpty(SiteInfoIndexLists::Visible), "!visibleSiteInfoIndicesList.empty()");
        lists.CopyIndices(SiteInfoIndexLists::Visible, state.visible);
        KeepSegmentClosestSiteInfos(state, startFrac * edgeLength, endFrac * edgeLength);
    }

    // The last group starts within maxRelError of the edge's end, so no stretch is left unexamined.
    // Compared as a difference (exact for fractions from 0.5 on), which still holds where maxRelError is
    // below the spacing of fractions near 1.
    TALVOR_SITE_INFO_REQUIRE(T(1) - startFrac < maxRelError, "startFrac + maxRelError > 1");
    TALVOR_SITE_INFO_REQUIRE(lists.IsEmpty(SiteInfoIndexLists::Visible), "visibleSiteInfoIndicesList.empty()");
    TALVOR_SITE_INFO_REQUIRE(lists.GetSize(SiteInfoIndexLists::Resting) == siteInfoIndicesCount,
                             "siteInfoIndicesList.size() == siteInfoIndicesCount");
}

// Buffers of the envelope sweep kept from call to call; a sweep borrows them into its state.
template <typename T>
struct EnvelopeWorkspace
{
    std::vector<std::uint32_t> indices;
    SiteInfoIndexLists lists;
    std::vector<SiteInfoVisibilityChange<T>> changes;
    std::vector<std::uint32_t> owners;
    std::vector<std::uint8_t> kept;
    std::vector<std::uint32_t> visible;
    std::vector<std::uint32_t> candidates;
    std::vector<std::pair<T, std::uint32_t>> ranked;
    std::vector<std::pair<std::uint32_t, T>> pieces;

    void Lend(SweepState<T>& state, std::size_t infoCount)
    {
        kept.assign(infoCount, 0);
        state.kept.swap(kept);
        state.visible.swap(visible);
        state.candidates.swap(candidates);
        state.ranked.swap(ranked);
        state.pieces.swap(pieces);
        state.visible.clear();
        state.candidates.clear();
        state.ranked.clear();
        state.pieces.clear();
    }
    void Return(SweepState<T>& state)
    {
        state.kept.swap(kept);
        state.visible.swap(visible);
        state.candidates.swap(candidates);
        state.ranked.swap(ranked);
        state.pieces.swap(pieces);
    }
};

template <typename T>
SweepState<T> MakeSweepState(const std::vector<SiteInfo<T>>& siteInfos, T tol, T tol2)
{
    return SweepState<T>{siteInfos,
                         Line2<T>{Vector2<T>(T(0), T(0)), Vector2<T>(T(1), T(0))},
                         tol,
                         tol2,
                         std::vector<std::uint8_t>(siteInfos.size(), 0),
                         {},
                         {},
                         {}};
}

} // namespace

template <typename T>
std::vector<std::uint32_t> GetClosestToEdgeSiteInfoIndicesFromVisibilityChanges(
    const std::vector<SiteInfo<T>>& siteInfos, SiteInfoIndexLists& lists,
    const std::vector<SiteInfoVisibilityChange<T>>& siteInfoVisibilityChanges, T edgeLength, T tol, T maxRelError,
    T tol2)
{
    SweepState<T> state = MakeSweepState(siteInfos, tol, tol2);
    SweepVisibilityChanges(state, lists, siteInfoVisibilityChanges, edgeLength, maxRelError);
    std::vector<std::uint32_t> result;
    for (std::uint32_t i = 0; i < state.kept.size(); ++i)
        if (state.kept[i])
            result.push_back(i);
    return result;
}

template <typename T>
std::vector<std::uint32_t> GetClosestToEdgeSiteInfoIndices(const std::vector<SiteInfo<T>>& siteInfos,
                                                           const std::vector<std::uint32_t>& indices, T edgeLength,
                                                           T tol, T maxRelError, T tol2)
{
    if (indices.empty())
        return {};
    SiteInfoIndexLists lists(indices);
    const std::vector<SiteInfoVisibilityChange<T>> changes = CreateSiteInfoVisibilityChanges(siteInfos, lists);
    return GetClosestToEdgeSiteInfoIndicesFromVisibilityChanges(siteInfos, lists, changes, edgeLength, tol, maxRelError,
                                                                tol2);
}

template <typename T>
std::vector<SiteInfo<T>> GetLowerEnvelopeSiteInfos(const std::vector<SiteInfo<T>>& siteInfos, T edgeLength, T tol,
                                                   T maxRelError, T tol2, T mergeTolerance)
{
    if (siteInfos.empty())
        return {};
    // Working storage kept between calls: the propagation calls this for every update.
    thread_local EnvelopeWorkspace<T> workspace;
    std::vector<std::uint32_t>& indices = workspace.indices;
    indices.resize(siteInfos.size());
    std::iota(indices.begin(), indices.end(), 0u);
    SiteInfoIndexLists& lists = workspace.lists;
    lists.Reset(indices);
    FillSiteInfoVisibilityChanges(siteInfos, lists, workspace.changes);
    SweepState<T> state{siteInfos, Line2<T>{Vector2<T>(T(0), T(0)), Vector2<T>(T(1), T(0))}, tol, tol2};
    workspace.Lend(state, siteInfos.size());
    struct GiveBack
    {
        EnvelopeWorkspace<T>& workspace;
        SweepState<T>& state;
        ~GiveBack() { workspace.Return(state); }
    } giveBack{workspace, state};
    state.recordPieces = true;
    state.pieces.reserve(2 * siteInfos.size());
    SweepVisibilityChanges(state, lists, workspace.changes, edgeLength, maxRelError);

    // One info per run of stretches with the same lowest info. The walk's stretches join end to start,
    // the first from 0 and the last up to the final group, which lies within maxRelError of the end.
    std::vector<SiteInfo<T>> result;
    result.reserve(state.pieces.size());
    std::vector<std::uint32_t>& owners = workspace.owners;
    owners.clear();
    const std::size_t count = state.pieces.size();
    for (std::size_t i = 0; i < count;)
    {
        const std::uint32_t index = state.pieces[i].first;
        const T from = i == 0 ? T(0) : state.pieces[i].second / edgeLength;
        std::size_t j = i + 1;
        while (j < count && state.pieces[j].first == index)
            ++j;
        const T to = j == count ? T(1) : state.pieces[j].second / edgeLength;
        i = j;
        if (!(from < to))
            continue;
        SiteInfo<T> info = siteInfos[index];
        info.visibility = {from, to};
        info.reversedVisibility = {T(1) - to, T(1) - from};
        result.push_back(info);
        owners.push_back(index);
    }

    // A window next to one of the same site whose info gives no shorter and at most mergeTolerance
    // longer distances over it goes to that neighbour. Unfoldings of one site along neighbouring strips
    // differ by a hair, and each would otherwise keep a sliver of every edge the front crosses.
    const auto value = [](const SiteInfo<T>& info, T x)
    { return Length(Vector2<T>(Vector2<T>(x, T(0)) - info.position)) + info.distance; };
    if (mergeTolerance > T(0) && result.size() > 1)
    {
        const auto canTakeOver = [&](std::uint32_t taker, const SiteInfo<T>& piece)
        {
            const SiteInfo<T>& info = siteInfos[taker];
            if (info.siteIndex != piece.siteIndex)
                return false;
            const T from = piece.visibility.startFrac;
            const T to = piece.visibility.endFrac;
            for (const T frac : {from, T(0.5) * (from + to), to})
            {
                const T excess = value(info, frac * edgeLength) - value(piece, frac * edgeLength);
                if (!(excess >= T(0) && excess <= mergeTolerance))
                    return false;
            }
            return true;
        };
        std::size_t written = 0;
        for (std::size_t i = 0; i < result.size(); ++i)
        {
            if (written > 0)
            {
                SiteInfo<T>& last = result[written - 1];
                const SiteInfo<T>& piece = result[i];
                if (canTakeOver(owners[written - 1], piece))
                {
                    last.visibility.endFrac = piece.visibility.endFrac;
                    last.reversedVisibility.startFrac = piece.reversedVisibility.startFrac;
                    continue;
                }
                if (canTakeOver(owners[i], last))
                {
                    const T from = last.visibility.startFrac;
                    last = piece;
                    last.visibility.startFrac = from;
                    last.reversedVisibility.endFrac = T(1) - from;
                    owners[written - 1] = owners[i];
                    continue;
                }
            }
            owners[written] = owners[i];
            result[written++] = result[i];
        }
        result.resize(written);
        owners.resize(written);
    }

    // An info on the other side of the edge that ties with a piece all along it (light running along
    // the edge, as from a site on the edge's line) keeps that piece too: each side's infos are the ones
    // pushed into the triangle beyond, and grazing light has lit neither triangle yet.
    std::vector<std::uint32_t>& keptIndices = state.candidates;
    keptIndices.clear();
    bool above = false;
    bool below = false;
    for (std::uint32_t k = 0; k < siteInfos.size(); ++k)
        if (state.kept[k])
        {
            keptIndices.push_back(k);
            (siteInfos[k].position.y() > T(0) ? above : below) = true;
        }
    const std::size_t pieceCount = above && below ? result.size() : 0;
    for (std::size_t p = 0; p < pieceCount; ++p)
    {
        const SiteInfo<T> piece = result[p];
        const T from = piece.visibility.startFrac;
        const T to = piece.visibility.endFrac;
        for (const std::uint32_t k : keptIndices)
        {
            const SiteInfo<T>& other = siteInfos[k];
            if (!((other.position.y() > T(0)) != (piece.position.y() > T(0))) ||
                !(other.visibility.startFrac - maxRelError <= from && to <= other.visibility.endFrac + maxRelError))
                continue;
            bool ties = true;
            for (const T frac : {from, T(0.5) * (from + to), to})
                ties = ties && std::abs(value(other, frac * edgeLength) - value(piece, frac * edgeLength)) < tol;
            if (!ties)
                continue;
            SiteInfo<T> twin = other;
            twin.visibility = piece.visibility;
            twin.reversedVisibility = piece.reversedVisibility;
            result.push_back(twin);
        }
    }
    std::sort(result.begin(), result.end());

    // Pieces of one source that meet (another info of it, or the same one around a piece left out)
    // become one.
    std::size_t written = 0;
    for (std::size_t i = 0; i < result.size(); ++i)
    {
        if (written > 0)
        {
            SiteInfo<T>& last = result[written - 1];
            const SiteInfo<T>& info = result[i];
            if (last.siteIndex == info.siteIndex && last.position == info.position && last.distance == info.distance &&
                info.visibility.startFrac <= last.visibility.endFrac)
            {
                if (last.visibility.endFrac < info.visibility.endFrac)
                {
                    last.visibility.endFrac = info.visibility.endFrac;
                    last.reversedVisibility.startFrac = info.reversedVisibility.startFrac;
                }
                continue;
            }
        }
        result[written++] = result[i];
    }
    result.resize(written);
    return result;
}

#define TALVOR_INSTANTIATE_SITE_INFO_ENVELOPE(T)                                                                       \
    template std::vector<SiteInfoVisibilityChange<T>> CreateSiteInfoVisibilityChanges(const std::vector<SiteInfo<T>>&, \
                                                                                      const SiteInfoIndexLists&);      \
    template std::vector<std::uint32_t> GetClosestToEdgeSiteInfoIndicesFromVisibilityChanges(                          \
        const std::vector<SiteInfo<T>>&, SiteInfoIndexLists&, const std::vector<SiteInfoVisibilityChange<T>>&, T, T,   \
        T, T);                                                                                                         \
    template std::vector<std::uint32_t> GetClosestToEdgeSiteInfoIndices(                                               \
        const std::vector<SiteInfo<T>>&, const std::vector<std::uint32_t>&, T, T, T, T);                               \
    template std::vector<SiteInfo<T>> GetLowerEnvelopeSiteInfos(const std::vector<SiteInfo<T>>&, T, T, T, T, T);

TALVOR_INSTANTIATE_SITE_INFO_ENVELOPE(float)
TALVOR_INSTANTIATE_SITE_INFO_ENVELOPE(double)

#undef TALVOR_INSTANTIATE_SITE_INFO_ENVELOPE

} // namespace Talvor::Geometry::VoronoiOnMesh
