/*
 * Typed tests, for float and double, of pruning the site infos an edge sees and of cutting them
 * into windows. Within its visible fractions, an info gives a point of the edge the distance to
 * its position plus its own added distance; the lower envelope is the smallest of these. Pruning
 * sorts the window ends into show and hide changes, then a sweep collects the infos that are
 * lowest somewhere, while the envelope function returns infos cut to those stretches. Input
 * windows must cover the edge from 0 to 1. Random lists are compared with an envelope sampled in
 * double.
 */
#include "Geometry/Native/Tests/VoronoiSiteInfoTestSupport.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtils.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh
{
namespace
{

using Testing::LogicErrorText;
using Testing::MakeSiteInfo;
template <typename T>
class SiteInfoEnvelopeTest : public ::testing::Test
{
protected:
    using V2 = Matrix<2, 1, T>;
    using Info = SiteInfo<T>;
    using List = std::vector<Info>;
    using Indices = std::vector<std::uint32_t>;

    // Offers the whole list as candidates, in order, so the indices that come back point straight
    // into infos.
    static Indices All(const List& infos)
    {
        Indices indices(infos.size());
        std::iota(indices.begin(), indices.end(), 0u);
        return indices;
    }

    // The pruning with the tolerances the propagation uses.
    static Indices Prune(const List& infos, T length)
    {
        // Dividing by the length turns a distance into a fraction of the edge: on an edge of
        // length 2, 0.001 becomes 0.0005.
        const T tol = T(0.001);
        return GetClosestToEdgeSiteInfoIndices(infos, All(infos), length, tol, tol / length, tol);
    }

    // Up to count infos from makeInfo(start, end) over random stretches between 32nds of the edge (empty
    // ones are skipped), then the list sorted.
    template <typename Random, typename MakeInfo>
    static void AddRandomWindows(List& infos, int count, Random& random, const MakeInfo& makeInfo)
    {
        // Multiples of 1/32 are exact in float and double, so windows that meet share identical
        // ends.
        std::uniform_int_distribution<int> grid(0, 32);
        for (int n = count; n > 0; --n)
        {
            int a = grid(random);
            int b = grid(random);
            if (a == b)
                continue;
            if (a > b)
                std::swap(a, b);
            infos.push_back(makeInfo(T(a) / 32, T(b) / 32));
        }
        // Sorting also moves the infos the caller put in before, so indices have to be taken after
        // this call.
        std::sort(infos.begin(), infos.end());
    }

    Testing::AssertionCapture assertions_;
};
using ScalarTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SiteInfoEnvelopeTest, ScalarTypes);

TYPED_TEST(SiteInfoEnvelopeTest, KeepsTheInfosOnTheLowerEnvelope)
{
    using T = TypeParam;
    using List = typename TestFixture::List;
    using Indices = typename TestFixture::Indices;
    // Arguments are the site, the position's x and y, the added distance, then the first and last
    // visible fraction.
    const auto make = &MakeSiteInfo<T>;
    // Kept indices are expected in ascending order. With equal distances the switch falls on the
    // bisector, at x = 0.5 for sources at 0.2 and 0.8. On the shadow ray the extra distance 0.3
    // equals the gap between the two positions, so no hyperbola separates them: at x = 0.5 the
    // farther one gives 0.8 + 0.3 = 1.1 against 0.5. In the hyperbola case info 0 leads at the
    // start, 0.22 to 1.21, and info 1 at the end, 0.44 to 0.92, while info 2 gives 3 or more
    // throughout.
    const struct
    {
        const char* name;
        List infos;
        Indices kept;
    } cases[] = {
        {"one info", {make(0, T(0.5), T(0.5), 0, 0, 1)}, {0}},
        {"switch on the bisector", {make(0, T(0.2), T(0.5), 0, 0, 1), make(1, T(0.8), T(0.5), 0, 0, 1)}, {0, 1}},
        {"on the other's shadow ray", {make(0, T(0.5), T(0.5), 0, 0, 1), make(0, T(0.5), T(0.8), T(0.3), 0, 1)}, {0}},
        {"mirror images tie everywhere", {make(0, T(0.5), T(0.5), 0, 0, 1), make(1, T(0.5), T(-0.5), 0, 0, 1)}, {0, 1}},
        {"never lowest", {make(0, T(0.5), T(0.5), 0, 0, 1), make(1, T(0.5), T(0.6), T(0.5), 0, 1)}, {0}},
        {"switch on a hyperbola",
         {make(0, T(0.1), T(0.2), 0, 0, 1), make(1, T(0.9), T(0.1), T(0.3), 0, 1), make(2, T(0.5), T(3), 0, 0, 1)},
         {0, 1}},
        {"consecutive windows", {make(0, T(0.2), T(0.5), 0, 0, T(0.5)), make(1, T(0.2), T(0.5), 0, T(0.5), 1)}, {0, 1}},
        // Visible only between 0.3 and 0.3005, within one group of changes: never examined.
        {"changes within the relative tolerance",
         {make(0, T(0.5), T(1), 0, 0, 1), make(1, T(0.3), T(0.1), 0, T(0.3), T(0.3005))},
         {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestFixture::Prune(c.infos, T(1)), c.kept) << c.name;
    // No infos means an empty result, not a failed coverage check.
    EXPECT_TRUE(TestFixture::Prune(List{}, T(1)).empty());
}

TYPED_TEST(SiteInfoEnvelopeTest, VisibilityChangesSortHidesFirstAndMustCoverTheEdge)
{
    using T = TypeParam;
    using List = typename TestFixture::List;
    const List windows{MakeSiteInfo<T>(0, T(0.2), T(0.5), 0, 0, T(0.5)),
                       MakeSiteInfo<T>(1, T(0.2), T(0.5), 0, T(0.5), 1)};
    const SiteInfoIndexLists lists(TestFixture::All(windows));
    // One show and one hide per info. At 0.5 info 0 is hidden before info 1 is shown, so windows
    // that merely touch aren't visible together. indexNode equals the info's index here because
    // the lists hold the indices in order.
    const auto changes = CreateSiteInfoVisibilityChanges(windows, lists);
    ASSERT_EQ(changes.size(), 4u);
    const struct
    {
        std::uint32_t node;
        T frac;
        bool show;
    } expected[] = {{0, 0, true}, {0, T(0.5), false}, {1, T(0.5), true}, {1, 1, false}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(changes[i].indexNode, expected[i].node) << i;
        EXPECT_EQ(changes[i].frac, expected[i].frac) << i;
        EXPECT_EQ(changes[i].show, expected[i].show) << i;
    }

    const auto make = &MakeSiteInfo<T>;
    // Three coverage failures, told apart by the text of the failing condition: a gap from 0.4 to
    // 0.6, a first window that starts at 0.0001, and a last one that ends at 0.9. The start is
    // compared exactly, so even an offset below the 0.001 tolerance is refused.
    EXPECT_EQ(LogicErrorText(
                  [&] {
                      TestFixture::Prune(List{make(0, 0, 1, 0, 0, T(0.4)), make(1, 1, 1, 0, T(0.6), 1)}, T(1));
                  }),
              "!visibleSiteInfoIndicesList.empty()");
    EXPECT_EQ(LogicErrorText([&] { TestFixture::Prune(List{make(0, 0, 1, 0, T(0.0001), 1)}, T(1)); }),
              "siteInfoVisibilityChanges.front().frac == 0");
    EXPECT_EQ(LogicErrorText([&] { TestFixture::Prune(List{make(0, 0, 1, 0, 0, T(0.9))}, T(1)); }),
              "siteInfoVisibilityChanges.back().frac == 1");

    // The sweep itself also refuses changes that stop short of the edge's end, whatever their last
    // fraction, on short and on long edges.
    for (const T length : {T(1), T(3e6)})
    {
        const List half{make(0, 0, 1, 0, 0, T(0.5))};
        SiteInfoIndexLists halfLists(TestFixture::All(half));
        // Written by hand and given straight to the sweep, because the pruning entry point would
        // stop first at its own check of the last fraction.
        const std::vector<SiteInfoVisibilityChange<T>> halfChanges{{0, T(0), true}, {0, T(0.5), false}};
        const T tol = T(0.001);
        EXPECT_EQ(LogicErrorText(
                      [&]
                      {
                          GetClosestToEdgeSiteInfoIndicesFromVisibilityChanges(half, halfLists, halfChanges, length,
                                                                               tol, tol / length, tol);
                      }),
                  "startFrac + maxRelError > 1")
            << length;
    }
}

// On a long edge the relative tolerance falls below the spacing of fractions near 1 and the absolute
// one below the spacing of float coordinates: changes at equal fractions still form one group, and the
// walk still moves on at every switch.
TYPED_TEST(SiteInfoEnvelopeTest, WorksOnLongEdges)
{
    using T = TypeParam;
    const auto make = &MakeSiteInfo<T>;
    // The relative tolerances come to 2e-8 and about 3.3e-10, while floats just below 1 are about
    // 6e-8 apart. Float coordinates near the far end are about 0.004 and 0.25 apart, against a
    // tolerance of 0.001.
    for (const T length : {T(50000), T(3e6)})
    {
        // Scales the whole layout with the edge, by 1 or 60, so the same infos must be kept. At
        // length 50000 infos 0 and 1 switch at x = 25000, where both give about 15297, their
        // highest value as the leader. Info 2 gives at least 50000 and info 3 at least 20000, so
        // neither gets below them. Info 4 gives 105 at x = 45000, where info 1 gives about 5831.
        const T s = length / T(50000);
        const typename TestFixture::List infos{
            make(0, T(10000) * s, T(3000) * s, 0, 0, 1),
            make(1, T(40000) * s, T(3000) * s, 0, 0, 1),
            make(2, T(20000) * s, T(50000) * s, 0, 0, T(0.5)),
            make(3, T(30000) * s, T(20000) * s, 0, T(0.5), 1),
            make(4, T(45000) * s, T(100) * s, T(5) * s, T(0.75), 1),
        };
        EXPECT_EQ(TestFixture::Prune(infos, length), (typename TestFixture::Indices{0, 1, 4})) << length;
    }

    // Many switches where a float coordinate's spacing exceeds the tolerance. (A walk that stops moving
    // on shows as a test that never ends.)
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const T length = T(3e6);
    for (int trial = 0; trial < 100; ++trial)
    {
        typename TestFixture::List infos;
        for (int i = 0; i < 30; ++i)
        {
            // Drawn one by one: compilers evaluate a call's arguments in different orders.
            const T x = T(unit(random) * length);
            const T y = T((unit(random) - 0.5) * 2e4);
            // About half the infos have distance 0 and switch among themselves on straight
            // bisectors; the rest bring in hyperbolas.
            const T distance = unit(random) < 0.5 ? T(0) : T(unit(random) * 1e4);
            infos.push_back(make(i, x, y, distance, 0, 1));
        }
        const auto kept = TestFixture::Prune(infos, length);
        for (int k = 0; k < 3000; ++k)
        {
            const double x = (k + 0.5) / 3000 * double(length);
            std::vector<std::pair<double, std::uint32_t>> values;
            for (std::uint32_t i = 0; i < infos.size(); ++i)
                values.emplace_back(std::hypot(x - double(infos[i].position.x()), double(infos[i].position.y())) +
                                        double(infos[i].distance),
                                    i);
            std::sort(values.begin(), values.end());
            // Demands only clear winners: a lead of 1.0 is four float spacings at the far end of
            // this edge, so smaller leads may be lost to rounding.
            if (values[1].first - values[0].first > 1.0)
            {
                EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), values[0].second))
                    << "trial " << trial << ": info " << values[0].second << " is lowest at x = " << x;
            }
        }
    }
}

// A dense sampling oracle over random lists: every info that is lowest by more than the tolerance
// somewhere is kept, and every kept info comes within the tolerance of the envelope somewhere.
TYPED_TEST(SiteInfoEnvelopeTest, RandomListsAgainstASampledEnvelope)
{
    using T = TypeParam;
    using Info = typename TestFixture::Info;
    using List = typename TestFixture::List;
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> grid(0, 32);
    std::uniform_int_distribution<int> count(1, 9);

    const T tol = T(0.001);
    const int samples = 4000;
    int switches = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const T length = T(0.5 + 3 * unit(random));
        const auto randomInfo = [&](T start, T end)
        {
            const T y = T((unit(random) - 0.5) * 2 * length);
            const T x = T((unit(random) * 2 - 0.5) * length);
            const T distance = T(unit(random) * 0.5 * length);
            return MakeSiteInfo<T>(int(trial % 3), x, y, distance, start, end);
        };
        // A chain of windows covers the edge; further infos see random parts of it.
        List infos;
        // Starting from 0 and 32 guarantees full coverage, and removing repeats prevents empty
        // windows: cuts 0, 32, 10, 10 become 0, 10, 32 and give the windows 0 to 10/32 and 10/32
        // to 1.
        std::vector<int> cuts{0, 32};
        for (int n = count(random) - 1; n > 0; --n)
            cuts.push_back(grid(random));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
            infos.push_back(randomInfo(T(cuts[i]) / 32, T(cuts[i + 1]) / 32));
        TestFixture::AddRandomWindows(infos, count(random), random, randomInfo);

        const auto kept = TestFixture::Prune(infos, length);
        std::vector<bool> isKept(infos.size(), false);
        for (const std::uint32_t k : kept)
            isKept[k] = true;

        std::vector<bool> nearEnvelope(infos.size(), false);
        std::vector<double> values(infos.size());
        int previousLowest = -1;
        for (int k = 0; k < samples; ++k)
        {
            // Mid-cell samples can't land on a window end, since (k + 0.5) / 4000 = m / 32 would
            // need k + 0.5 = 125 * m. The inclusive comparisons below therefore don't make two
            // touching windows visible at once.
            const double frac = (k + 0.5) / samples;
            const double x = frac * double(length);
            double lowest = std::numeric_limits<double>::infinity();
            double second = lowest;
            int lowestIndex = -1;
            for (std::size_t i = 0; i < infos.size(); ++i)
            {
                const Info& info = infos[i];
                if (!(double(info.visibility.startFrac) <= frac && frac <= double(info.visibility.endFrac)))
                {
                    // Infinity keeps an unseen info out of both the search for the lowest and the
                    // near-envelope test.
                    values[i] = std::numeric_limits<double>::infinity();
                    continue;
                }
                values[i] =
                    std::hypot(x - double(info.position.x()), double(info.position.y())) + double(info.distance);
                if (values[i] < lowest)
                {
                    second = lowest;
                    lowest = values[i];
                    lowestIndex = int(i);
                }
                else if (values[i] < second)
                {
                    second = values[i];
                }
            }
            ASSERT_GE(lowestIndex, 0);
            // With one visible info second stays infinite, so that info has to be kept. Smaller
            // leads are left open, because pruning may drop an info that wins by no more than its
            // tolerances.
            if (second - lowest > 3 * double(tol))
            {
                EXPECT_TRUE(isKept[std::size_t(lowestIndex)])
                    << "trial " << trial << ": info " << lowestIndex << " is lowest at x = " << x;
                // Counts changes between clear winners, passing over near ties, so the final check
                // shows that the random lists really made the envelope switch.
                if (previousLowest >= 0 && previousLowest != lowestIndex)
                    ++switches;
                previousLowest = lowestIndex;
            }
            // An info that touches the envelope between two samples is still caught: samples are
            // less than 0.0009 apart and two distances draw apart at most twice as fast as x
            // moves, well inside the 0.004 allowed.
            for (std::size_t i = 0; i < infos.size(); ++i)
                if (values[i] <= lowest + 4 * double(tol))
                    nearEnvelope[i] = true;
        }
        for (const std::uint32_t k : kept)
            EXPECT_TRUE(nearEnvelope[k]) << "trial " << trial << ": info " << k << " is never near the envelope";
    }
    EXPECT_GT(switches, 400);
}

TYPED_TEST(SiteInfoEnvelopeTest, EnvelopeWindowsCutEachInfoToWhereItIsLowest)
{
    using T = TypeParam;
    using List = typename TestFixture::List;
    const auto make = &MakeSiteInfo<T>;
    const T tol = T(0.001);
    const auto envelope = [&](const List& infos) { return GetLowerEnvelopeSiteInfos(infos, T(1), tol, tol, tol); };
    const struct
    {
        const char* name;
        List infos;
        // Site and window of each result, in order.
        std::vector<std::tuple<int, T, T>> windows;
    } cases[] = {
        {"one info", {make(0, T(0.5), T(0.5), 0, 0, 1)}, {{0, T(0), T(1)}}},
        {"switch on the bisector",
         {make(0, T(0.2), T(0.5), 0, 0, 1), make(1, T(0.8), T(0.5), 0, 0, 1)},
         {{0, T(0), T(0.5)}, {1, T(0.5), T(1)}}},
        {"never lowest", {make(0, T(0.5), T(0.5), 0, 0, 1), make(1, T(0.5), T(0.6), T(0.5), 0, 1)}, {{0, T(0), T(1)}}},
        {"on the other's shadow ray",
         {make(0, T(0.5), T(0.5), 0, 0, 1), make(0, T(0.5), T(0.8), T(0.3), 0, 1)},
         {{0, T(0), T(1)}}},
        // The far info is lowest at both ends only: one source, two windows around the near one.
        {"lowest twice", {make(0, T(0.5), T(3), 0, 0, 1), make(1, T(0.5), T(0.1), T(2.7), 0, 1)}, {}},
        {"windows of one source meet",
         {make(0, T(0.5), T(0.5), 0, 0, T(0.4)), make(0, T(0.5), T(0.5), 0, T(0.4), 1)},
         {{0, T(0), T(1)}}},
        // Light along the edge from both sides: each side keeps its info, to push it on.
        {"mirror images tie everywhere",
         {make(0, T(-1), T(0.0005), 0, 0, 1), make(0, T(-1), T(-0.0005), 0, 0, 1)},
         {{0, T(0), T(1)}, {0, T(0), T(1)}}},
    };
    for (const auto& c : cases)
    {
        const List out = envelope(c.infos);
        // Checked by order rather than by numbers, since the switches fall at no round fraction.
        // At x = 0.5 the near info gives 0.1 + 2.7 = 2.8 against 3, but at either end 3.21 against
        // 3.04.
        if (std::string(c.name) == "lowest twice")
        {
            // 0 on [0, a] and [b, 1], 1 on [a, b], with 0 < a < 0.5 < b < 1.
            ASSERT_EQ(out.size(), 3u) << c.name;
            // Results follow the infos' own order, not the position along the edge: both windows
            // of site 0 come before the one of site 1 that lies between them.
            EXPECT_EQ(out[0].siteIndex, 0);
            EXPECT_EQ(out[0].visibility.startFrac, T(0));
            EXPECT_EQ(out[1].siteIndex, 0);
            EXPECT_EQ(out[1].visibility.endFrac, T(1));
            EXPECT_EQ(out[2].siteIndex, 1);
            // Neighbouring windows take the same switch fraction, so they meet exactly and need no
            // tolerance.
            EXPECT_EQ(out[2].visibility.startFrac, out[0].visibility.endFrac);
            EXPECT_EQ(out[2].visibility.endFrac, out[1].visibility.startFrac);
            EXPECT_LT(out[0].visibility.endFrac, T(0.5));
            EXPECT_GT(out[1].visibility.startFrac, T(0.5));
            continue;
        }
        ASSERT_EQ(out.size(), c.windows.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].siteIndex, std::get<0>(c.windows[i])) << c.name << " " << i;
            EXPECT_NEAR(out[i].visibility.startFrac, std::get<1>(c.windows[i]), T(1e-6)) << c.name << " " << i;
            EXPECT_NEAR(out[i].visibility.endFrac, std::get<2>(c.windows[i]), T(1e-6)) << c.name << " " << i;
            // The reversed window is the same stretch measured from the other end, and cutting a
            // window has to update it too: 0 to 0.5 becomes 0.5 to 1.
            EXPECT_EQ(out[i].reversedVisibility.startFrac, T(1) - out[i].visibility.endFrac) << c.name << " " << i;
            EXPECT_EQ(out[i].reversedVisibility.endFrac, T(1) - out[i].visibility.startFrac) << c.name << " " << i;
        }
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end())) << c.name;
    }
    EXPECT_TRUE(envelope(List{}).empty());
    EXPECT_EQ(LogicErrorText([&] { envelope(List{make(0, 0, 1, 0, 0, T(0.9))}); }),
              "siteInfoVisibilityChanges.back().frac == 1");
}

// Two unfoldings of one site a hair apart switch halfway; with a merge tolerance above the largest
// difference of their distances one window holds the whole edge, of the info that gives the longer
// distances where the other was nearer.
TYPED_TEST(SiteInfoEnvelopeTest, EnvelopeWindowsOfOneSiteMergeWithinTheTolerance)
{
    using T = TypeParam;
    using List = typename TestFixture::List;
    const auto make = &MakeSiteInfo<T>;
    const T tol = T(0.001);
    // At x = 1 the left source is 0.002 farther than the right one, less before.
    const struct
    {
        const char* name;
        // Site of the right source. With another site the windows stay apart even at a tolerance
        // of 0.003.
        int rightSite;
        // The sources at 0.49 and 0.51 differ by at most about 0.002, at the ends of the edge, so
        // 0.003 merges their windows, 0.001 doesn't, and 0 means no merging.
        T mergeTolerance;
        std::vector<std::tuple<int, T, T>> windows;
    } cases[] = {
        {"within the tolerance", 0, T(0.003), {{0, T(0), T(1)}}},
        {"beyond it", 0, T(0.001), {{0, T(0), T(0.5)}, {0, T(0.5), T(1)}}},
        {"other sites", 1, T(0.003), {{0, T(0), T(0.5)}, {1, T(0.5), T(1)}}},
        {"no merging", 0, T(0), {{0, T(0), T(0.5)}, {0, T(0.5), T(1)}}},
    };
    for (const auto& c : cases)
    {
        List infos{make(0, T(0.49), 5, 0, 0, 1), make(c.rightSite, T(0.51), 5, 0, 0, 1)};
        std::sort(infos.begin(), infos.end());
        List out = GetLowerEnvelopeSiteInfos(infos, T(1), tol, tol, tol, c.mergeTolerance);
        // Windows come back in info order, so they are put in edge order before being matched with
        // the expected list.
        std::sort(out.begin(), out.end(),
                  [](const SiteInfo<T>& a, const SiteInfo<T>& b)
                  { return a.visibility.startFrac < b.visibility.startFrac; });
        ASSERT_EQ(out.size(), c.windows.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            EXPECT_EQ(out[i].siteIndex, std::get<0>(c.windows[i])) << c.name << " " << i;
            // Looser than the 1e-6 used for the earlier cases: with sources only 0.02 apart, the
            // two distances part by about 0.004 per unit of x, so the crossing is less sharply
            // fixed.
            EXPECT_NEAR(out[i].visibility.startFrac, std::get<1>(c.windows[i]), T(1e-4)) << c.name << " " << i;
            EXPECT_NEAR(out[i].visibility.endFrac, std::get<2>(c.windows[i]), T(1e-4)) << c.name << " " << i;
        }
        // At x = 1 the merged window gives about 5.0259 instead of 5.0240, an increase the
        // tolerance of 0.003 allows. The reversed window must have been widened along with the
        // other.
        if (out.size() == 1)
        {
            // The left source, which gives the longer distances on the right half.
            EXPECT_EQ(out[0].position.x(), T(0.49)) << c.name;
            EXPECT_EQ(out[0].reversedVisibility.startFrac, T(0)) << c.name;
            EXPECT_EQ(out[0].reversedVisibility.endFrac, T(1)) << c.name;
        }
    }
}

// Over random lists the windows are disjoint, cover the edge from 0 to 1, and the info whose window holds
// a point is within the tolerance of the lowest visible info there.
TYPED_TEST(SiteInfoEnvelopeTest, EnvelopeWindowsAgainstASampledEnvelope)
{
    using T = TypeParam;
    using List = typename TestFixture::List;
    std::mt19937 random(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const T tol = T(0.001);
    for (int trial = 0; trial < 300; ++trial)
    {
        const T length = T(0.5 + 3 * unit(random));
        const auto randomInfo = [&](T start, T end)
        {
            // Drawn one by one: compilers evaluate a call's arguments in different orders.
            const T x = T((unit(random) * 2 - 0.5) * length);
            const T y = T((unit(random) - 0.5) * 2 * length);
            const T distance = T(unit(random) * 0.5 * length);
            return MakeSiteInfo<T>(trial % 2, x, y, distance, start, end);
        };
        List infos{randomInfo(0, T(0.5)), randomInfo(T(0.5), 1)};
        TestFixture::AddRandomWindows(infos, 6, random, randomInfo);
        List out = GetLowerEnvelopeSiteInfos(infos, length, tol, tol / length, tol);
        ASSERT_FALSE(out.empty());
        std::sort(out.begin(), out.end(),
                  [](const SiteInfo<T>& a, const SiteInfo<T>& b)
                  { return a.visibility.startFrac < b.visibility.startFrac; });
        // Compared exactly: the outer ends must be 0 and 1 themselves, without the tolerance
        // allowed at switches.
        EXPECT_EQ(out.front().visibility.startFrac, T(0)) << trial;
        EXPECT_EQ(out.back().visibility.endFrac, T(1)) << trial;
        // The windows follow each other without gaps; they overlap only where an info from the other side
        // of the edge ties with the window it shares (light running along the edge).
        const auto along = [length](const SiteInfo<T>& info, T frac)
        {
            const double x = double(frac) * double(length);
            return std::hypot(x - double(info.position.x()), double(info.position.y())) + double(info.distance);
        };
        // Index of the window that reaches farthest so far. Comparing with out[i - 1] would go
        // wrong after a short tied window nested in a longer one: after 0 to 1 and 0.2 to 0.5, the
        // reference has to stay the first.
        std::size_t reach = 0;
        for (std::size_t i = 1; i < out.size(); ++i)
        {
            const SiteInfo<T>& previous = out[reach];
            const SiteInfo<T>& info = out[i];
            if (info.visibility.startFrac < previous.visibility.endFrac)
            {
                // Overlap is accepted just for infos on opposite sides of the edge, and both ends
                // of the shared stretch must tie within the tolerance. Otherwise the next window
                // has to start exactly where the covered part ends.
                EXPECT_NE(info.position.y() > T(0), previous.position.y() > T(0)) << trial << " " << i;
                const T to = std::min(info.visibility.endFrac, previous.visibility.endFrac);
                for (const T frac : {info.visibility.startFrac, to})
                    EXPECT_NEAR(along(info, frac), along(previous, frac), double(tol)) << trial << " " << i;
            }
            else
            {
                EXPECT_EQ(info.visibility.startFrac, previous.visibility.endFrac) << trial << " " << i;
            }
            if (info.visibility.endFrac > previous.visibility.endFrac)
                reach = i;
        }

        for (int k = 0; k < 1000; ++k)
        {
            const double frac = (k + 0.5) / 1000;
            const double x = frac * double(length);
            // Where an input window starts or ends the envelope jumps; the sweep places it within its
            // relative tolerance.
            const double margin = 2 * double(tol) / double(length);
            if (std::any_of(infos.begin(), infos.end(),
                            [&](const SiteInfo<T>& info)
                            {
                                return std::abs(frac - double(info.visibility.startFrac)) < margin ||
                                       std::abs(frac - double(info.visibility.endFrac)) < margin;
                            }))
                continue;
            const auto value = [x](const SiteInfo<T>& info)
            { return std::hypot(x - double(info.position.x()), double(info.position.y())) + double(info.distance); };
            double lowest = std::numeric_limits<double>::infinity();
            for (const SiteInfo<T>& info : infos)
                if (double(info.visibility.startFrac) <= frac && frac <= double(info.visibility.endFrac))
                    lowest = std::min(lowest, value(info));
            // The windows are in start order and leave no gap, so the first one whose end is not
            // before frac contains it. Where two overlap, either would do, because they tie.
            const auto holder =
                std::find_if(out.begin(), out.end(),
                             [frac](const SiteInfo<T>& info) { return frac <= double(info.visibility.endFrac); });
            ASSERT_NE(holder, out.end());
            EXPECT_NEAR(value(*holder), lowest, 4 * double(tol)) << "trial " << trial << ", x " << x;
        }
    }
}

} // namespace
} // namespace Talvor::Geometry::VoronoiOnMesh
