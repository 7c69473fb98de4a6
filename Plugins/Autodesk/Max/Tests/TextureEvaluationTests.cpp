/*
 * Checks that texture maps evaluated outside a render receive the right shading context and that
 * their results come back unchanged. A recording map stores what it reads from each context and
 * returns its coordinates as a colour, so the first two tests can compare both the inputs a map
 * sees and the outputs a caller gets. The last test runs checker, ramp and stripes maps, whose
 * expected values follow from simple arithmetic on the coordinates or the point.
 */
#include "Plugins/Autodesk/Max/ShadeContext.h"
#include "Plugins/Autodesk/Max/TextureEvaluation.h"

#include <ProceduralTexmaps.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;

// Records what the shading context tells a map.
class RecordingTexmap : public Texmap
{
public:
    struct Sample
    {
        Point3 uvw;
        Point3 point;
        IPoint2 screen;
        Point3 normal;
        int nodeId;
    };
    std::vector<Sample> samples;

    AColor EvalColor(::ShadeContext& context) override
    {
        samples.push_back({context.UVW(), context.P(), context.ScreenCoord(), context.Normal(), context.NodeID()});
        // Echoing the coordinates ties each result to its input, and the odd alpha of 0.25 would
        // show up if it leaked into a colour.
        return {context.UVW().x, context.UVW().y, context.UVW().z, 0.25f};
    }
};

TEST(TextureEvaluation, TheMapSeesTheCoordinatesThePointAndTheScreenCoordinate)
{
    struct Case
    {
        Vector3 uvw;
        bool withPoint;
        Point3 point;
        IPoint2 screen;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Without a point the expected one is uvw times 100, as -1.5 gives -150. The screen column
    // covers truncation toward zero (-1.5 to -1, 2.9 to 2), both ends of the int range and NaN,
    // which becomes 0.
    const Case cases[] = {
        {{0.5f, 0.25f, 0.0f}, false, {50, 25, 0}, {0, 0}},
        {{-1.5f, 2.9f, 0.0f}, false, {-150, 290, 0}, {-1, 2}},
        {{0.5f, 0.25f, 0.0f}, true, {7, 8, 9}, {0, 0}},
        {{3e9f, -3e9f, 1.0f}, true, {1, 1, 1}, {2147483520, std::numeric_limits<int>::min()}},
        {{nan, 1.0f, 0.0f}, true, {1, 1, 1}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.uvw[0] << ", " << c.uvw[1] << (c.withPoint ? " with point" : ""));
        RecordingTexmap map;
        const Vector3 point{c.point.x, c.point.y, c.point.z};
        EvaluateTextureMono(map, c.uvw, c.withPoint ? &point : nullptr);
        // One mono evaluation must reach EvalColor exactly once; the assertion also keeps
        // samples[0] from being read out of an empty vector.
        ASSERT_EQ(map.samples.size(), 1u);
        const RecordingTexmap::Sample& s = map.samples[0];
        if (!std::isnan(c.uvw[0]))
        {
            EXPECT_EQ(s.point, c.point);
        }
        EXPECT_EQ(s.screen, c.screen);
        EXPECT_EQ(s.normal, Point3(0, 0, 1)) << "the rest keeps the context's defaults";
        EXPECT_EQ(s.nodeId, -1);
    }
}

TEST(TextureEvaluation, ColoursDropAlphaAndTheListUsesScaledPoints)
{
    RecordingTexmap map;
    const Vector3 colour = EvaluateTextureColor(map, Vector3{0.1f, 0.2f, 0.3f});
    EXPECT_EQ(colour, (Vector3{0.1f, 0.2f, 0.3f}));

    const Vector3 uvws[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, {0.25f, 0.75f, 1.0f}};
    Vector3 vectors[3];
    Color colours[3];
    // Drops the sample of the single call above, so that index i below belongs to uvws[i].
    map.samples.clear();
    EvaluateTextureColors(map, uvws, 3, vectors);
    EvaluateTextureColors(map, uvws, 3, colours);
    ASSERT_EQ(map.samples.size(), 6u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vectors[i], uvws[i]);
        EXPECT_EQ(colours[i], Color(uvws[i][0], uvws[i][1], uvws[i][2]));
        // Samples 0 to 2 come from the Vector3 overload, 3 to 5 from the Color one; (1, 0.5, 0)
        // must arrive as the point (100, 50, 0).
        EXPECT_EQ(map.samples[i].point, Point3(uvws[i][0], uvws[i][1], uvws[i][2]) * 100.0f);
    }
    map.samples.clear();
    EvaluateTextureColors(map, uvws, 0, vectors);
    EvaluateTextureColors(map, uvws, -2, colours);
    EXPECT_TRUE(map.samples.empty());
}

TEST(TextureEvaluation, ProceduralMapsGiveTheirKnownValues)
{
    Talvor::CheckerTexmap checker(AColor(1, 0, 0), AColor(0, 0, 1), 4.0f);
    EXPECT_EQ(EvaluateTextureColor(checker, Vector3{0.1f, 0.1f, 0.0f}), (Vector3{1, 0, 0}));
    EXPECT_EQ(EvaluateTextureColor(checker, Vector3{0.3f, 0.1f, 0.0f}), (Vector3{0, 0, 1}));
    EXPECT_EQ(EvaluateTextureColor(checker, Vector3{0.3f, 0.3f, 0.0f}), (Vector3{1, 0, 0}));
    // The expectations fit cells 0.25 wide: 0.3 lies in cell 1, and -0.1 in cell -1, not 0, hence
    // blue.
    EXPECT_EQ(EvaluateTextureColor(checker, Vector3{-0.1f, 0.1f, 0.0f}), (Vector3{0, 0, 1}));
    // Pure red gives a mono value of (1 + 0 + 0) / 3.
    EXPECT_FLOAT_EQ(EvaluateTextureMono(checker, Vector3{0.1f, 0.1f, 0.0f}), 1.0f / 3.0f);

    Talvor::RampTexmap ramp(AColor(0, 0, 0), AColor(1, 0.5f, 0.25f));
    Color colours[3];
    const Vector3 uvws[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.9f, 0.0f}, {2.0f, 0.0f, 0.0f}};
    EvaluateTextureColors(ramp, uvws, 3, colours);
    EXPECT_EQ(colours[0], Color(0, 0, 0));
    EXPECT_EQ(colours[1], Color(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(colours[2], Color(1, 0.5f, 0.25f));

    // The stripes read the point: the scaled coordinates, or the point given.
    Talvor::StripesTexmap stripes(10.0f);
    EXPECT_EQ(EvaluateTextureMono(stripes, Vector3{0.05f, 0.0f, 0.0f}), 1.0f);
    EXPECT_EQ(EvaluateTextureMono(stripes, Vector3{0.15f, 0.0f, 0.0f}), 0.0f);
    const Vector3 point{25.0f, 0.0f, 0.0f};
    // The x of 25 lies in the third stripe of width 10, which is white like the first.
    EXPECT_EQ(EvaluateTextureMono(stripes, Vector3{0.05f, 0.0f, 0.0f}, &point), 1.0f);
    const Vector3 odd{-5.0f, 0.0f, 0.0f};
    // The coordinates alone would give x = 5 and white, so black proves that the given point wins.
    EXPECT_EQ(EvaluateTextureColor(stripes, Vector3{0.05f, 0.0f, 0.0f}, &odd), (Vector3{0, 0, 0}));
}

} // namespace
