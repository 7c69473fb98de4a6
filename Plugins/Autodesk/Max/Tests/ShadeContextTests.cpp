/*
 * Pins down what a shade context answers, first with nothing attached and then with a render
 * context, a node and a light descriptor hung on it through plain pointers. Points and vectors
 * start in camera space: the render context's matrix takes them to world space, and the node's
 * transform takes them on into object space. The view direction and the normal feed the reflection
 * and refraction checks. For lights the context hands out the attached descriptor, which forwards
 * to the light at the index asked for.
 */
#include "Plugins/Autodesk/Max/FiloLightDesc.h"
#include "Plugins/Autodesk/Max/ShadeContext.h"

#include <inode.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Talvor::Plugins::Autodesk::Max::FiloLightDesc;
using Talvor::Plugins::Autodesk::Max::ReflectView;
using Talvor::Plugins::Autodesk::Max::RefractView;
using Context = Talvor::Plugins::Autodesk::Max::ShadeContext;

// The tolerance is absolute and holds for each axis by itself. Object-space round trips pass a
// wider one, since two matrices and their inverses add rounding.
void ExpectNear(const Point3& actual, const Point3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ShadeContext, AFreshContextAnswersWithItsDefaults)
{
    Context context;
    EXPECT_EQ(context.ClassID(), Class_ID(0x5d703f7a, 0x475c5765));
    EXPECT_EQ(context.NodeID(), -1);
    EXPECT_EQ(context.Node(), nullptr);
    EXPECT_EQ(context.Normal(), Point3(0, 0, 1));
    EXPECT_EQ(context.OrigNormal(), Point3(0, 0, 1));
    EXPECT_EQ(context.V(), Point3(0, 0, -1));
    EXPECT_EQ(context.DP(), Point3(0.001f, 0.001f, 0.001f));
    EXPECT_EQ(context.DUVW(3), Point3(0.001f, 0.001f, 0.001f));
    EXPECT_EQ(context.ObjectBox().pmin, Point3(0, 0, 0));
    EXPECT_EQ(context.ObjectBox().pmax, Point3(1, 1, 1));
    EXPECT_EQ(context.DiffuseIllum(), Color(1, 1, 1));
    EXPECT_EQ(context.CurTime(), 0);
    EXPECT_EQ(context.GetIOR(), 1.0f);
    EXPECT_EQ(context.GNormal(), Point3::Origin);
    EXPECT_EQ(context.UVWNormal(0), Point3(0, 0, 1));
    // The ray diameter is the length of the default DP: three components of 0.001 give sqrt(3) *
    // 0.001, about 0.00173.
    EXPECT_FLOAT_EQ(context.RayDiam(), std::sqrt(3.0f) * 0.001f);
    EXPECT_EQ(context.GetSampleSizeScale(), 1.0f);
    EXPECT_EQ(context.NRenderElements(), 0);
    EXPECT_EQ(context.GetRenderElement(0), nullptr);
    EXPECT_EQ(context.Light(0), nullptr) << "no light descriptor attached";
    EXPECT_EQ(context.EvalGlobalEnvironMap(Point3(1, 0, 0)), AColor(0, 0, 0, 0));
    EXPECT_FALSE(context.InMtlEditor());
    // The host base as a texture map finds it.
    EXPECT_TRUE(context.doMaps);
    EXPECT_TRUE(context.filterMaps);
    EXPECT_TRUE(context.shadow);
    EXPECT_FALSE(context.backFace);
    EXPECT_EQ(context.mtlNum, 2);
    EXPECT_EQ(context.nLights, 0);
    EXPECT_EQ(context.globContext, nullptr);
    EXPECT_EQ(context.out.ior, 1.0f);
    EXPECT_EQ(context.out.c, Color(0, 0, 0));
    // The setters are checked through the public fields they write, which other code may also read
    // directly.
    context.SetGBufferID(7);
    EXPECT_EQ(context.out.gbufId, 7);
    context.SetNumberOfLights(3);
    EXPECT_EQ(context.nLights, 3);
}

TEST(ShadeContext, OutputsAreAlwaysWritten)
{
    Context context;
    const Point3 junk(9, 9, 9);
    // The start values of 9 differ from what the calls must write, so an output left alone fails
    // its check.
    Point2 uv(9, 9), duv(9, 9);
    context.ScreenUV(uv, duv);
    EXPECT_EQ(uv.x, 0.0f);
    EXPECT_EQ(duv.y, 0.0f);
    Point3 dpdx = junk, dpdy = junk;
    context.DP(dpdx, dpdy);
    EXPECT_EQ(dpdx, context.DP());
    EXPECT_EQ(dpdy, context.DP());
    Point3 dP[3] = {junk, junk, junk};
    context.DPdUVW(dP, 0);
    EXPECT_EQ(dP[2], Point3::Origin);
    Point3 basis[2] = {junk, junk};
    // A result of 0 does not excuse the call from writing: the array is still cleared, as its last
    // element shows.
    EXPECT_EQ(context.BumpBasisVectors(basis, 0, 0), 0);
    EXPECT_EQ(basis[1], Point3::Origin);
    Color background(9, 9, 9), transparency(9, 9, 9);
    context.GetBGColor(background, transparency, TRUE);
    EXPECT_EQ(background, Color(0, 0, 0));
    EXPECT_EQ(transparency, Color(0, 0, 0));
}

TEST(ShadeContext, AStraightDownViewReflectsStraightUpAndRefractsOnDown)
{
    Context context;
    // Reflection is v - 2(v.n)n. With v = (0, 0, -1) and n = (0, 0, 1) the dot product is -1,
    // which gives (0, 0, 1).
    ExpectNear(context.ReflectVector(), Point3(0, 0, 1));
    ExpectNear(context.RefractVector(1.5f), Point3(0, 0, -1));

    // From below the surface, looking up: leaving the water, on upward.
    context.SetView(Point3(0, 0, 1));
    // Along the normal there is no angle to bend, so the direction goes through unchanged whatever
    // the index.
    ExpectNear(context.RefractVector(1.0f), Point3(0, 0, 1));
    ExpectNear(context.ReflectVector(), Point3(0, 0, -1));

    // A grazing view from below is reflected back under the surface.
    const Point3 grazing(-0.99f, 0, 0.141f);
    // The view's sine to the normal is 0.99, and leaving the water multiplies it by 1.333 to about
    // 1.32. No angle has a sine above 1, so there is no refracted ray and RefractView has to
    // answer with the reflection.
    ExpectNear(RefractView(grazing, Point3(0, 0, 1)), ReflectView(grazing, Point3(0, 0, 1)));
    ExpectNear(ReflectView(grazing, Point3(0, 0, 1)), Point3(-0.99f, 0, -0.141f));
}

TEST(ShadeContext, RefractionBendsTowardTheNormalOnEntering)
{
    // Snell's law between air and water, from above at 45 degrees.
    const float s = std::sqrt(0.5f);
    // The incoming sine of 0.7071 is divided by 1.333 to 0.5305, which leaves a z of about -0.848
    // for a unit vector.
    const Point3 refracted = RefractView(Point3(s, 0, -s), Point3(0, 0, 1));
    EXPECT_NEAR(refracted.Length(), 1.0f, 1e-5f);
    EXPECT_LT(refracted.z, 0.0f);
    EXPECT_NEAR(refracted.x, s / 1.333f, 1e-5f);
    // Leaving at the refracted angle gives the incoming direction back.
    ExpectNear(RefractView(-refracted, Point3(0, 0, 1)), Point3(-s, 0, s), 1e-4f);
}

class RenderContext : public RenderGlobalContext
{
public:
    RenderContext()
    {
        // Points are multiplied from the left, so the rotation by half a radian applies first and
        // the move by (1, 2, 3) second.
        camToWorld = RotateZMatrix(0.5f) * TransMatrix(Point3(1, 2, 3));
        worldToCam = Inverse(camToWorld);
        time = 160;
    }
};

TEST(ShadeContext, FramesConvertThroughTheCameraAndTheNodeAndBack)
{
    Context context;
    const Point3 p(0.25f, -2.0f, 4.0f);
    // 3 is no frame of the list yet a value of the type: its enumerators need two bits.
    for (RefFrame frame : {REF_CAMERA, REF_WORLD, REF_OBJECT, RefFrame(3)})
    {
        EXPECT_EQ(context.PointTo(p, frame), p) << "no render context and no node: unchanged";
        EXPECT_EQ(context.VectorFrom(p, frame), p);
    }

    RenderContext render;
    context.globContext = &render;
    EXPECT_EQ(context.CurTime(), 160);
    ExpectNear(context.PointTo(p, REF_WORLD), p * render.camToWorld);
    ExpectNear(context.PointFrom(context.PointTo(p, REF_WORLD), REF_WORLD), p);
    // Vectors take the rotation but not the translation; otherwise (1, 2, 3) would be added here.
    ExpectNear(context.VectorTo(Point3(1, 0, 0), REF_WORLD), Point3(std::cos(0.5f), std::sin(0.5f), 0));
    ExpectNear(context.VectorFrom(context.VectorTo(p, REF_WORLD), REF_WORLD), p);
    // The object frame needs the node. Without one the point stays as it is, even though the
    // camera matrices are now there.
    EXPECT_EQ(context.PointTo(p, REF_OBJECT), p) << "no node";
    EXPECT_EQ(context.PointTo(p, REF_CAMERA), p);

    INode node(L"node");
    node.SetNodeTM(0, ScaleMatrix(Point3(2, 2, 2)) * TransMatrix(Point3(0, 0, 10)));
    context.node = &node;
    const Point3 world = p * render.camToWorld;
    // Going into the node undoes its transform in reverse: take off the 10, then halve. For p the
    // world z is 4 + 3 = 7, so the object z is (7 - 10) / 2 = -1.5.
    ExpectNear(context.PointTo(p, REF_OBJECT), Point3(world.x / 2, world.y / 2, (world.z - 10) / 2), 1e-4f);
    ExpectNear(context.PointFrom(context.PointTo(p, REF_OBJECT), REF_OBJECT), p, 1e-4f);
    ExpectNear(context.VectorFrom(context.VectorTo(p, REF_OBJECT), REF_OBJECT), p, 1e-4f);
    // VectorTo would halve this to a length of 1.5; the variant without scale keeps 3. The
    // camera's turn about z leaves a vector along z alone.
    ExpectNear(context.VectorToNoScale(Point3(0, 0, 3), REF_OBJECT), Point3(0, 0, 3), 1e-5f);

    // Without a render context the node's transform still applies, at time 0.
    context.globContext = nullptr;
    ExpectNear(context.PointTo(Point3(2, 4, 12), REF_OBJECT), Point3(1, 2, 1));
}

// Answers the same colour and direction for whatever point is shaded, so a change in the result
// can come only from the descriptor in front of it. The last output is left unwritten.
class FixedLight : public LightDesc
{
public:
    explicit FixedLight(Point3 position) : position_(position) {}
    BOOL Illuminate(ShadeContext&, Point3&, Color& color, Point3& direction, float& dotNormalLight, float&) override
    {
        color = Color(0.8f, 0.4f, 0.2f);
        direction = Point3(0, 0, 1);
        dotNormalLight = 1.0f;
        return TRUE;
    }
    Point3 LightPosition() override { return position_; }

private:
    Point3 position_;
};

TEST(ShadeContext, TheLightDescriptorAnswersAsTheSelectedLight)
{
    FixedLight first(Point3(1, 2, 3));
    // The second slot is null although it lies within lightCount, so the count alone does not
    // prove that a light is there.
    LightDesc* lights[] = {&first, nullptr};
    const float multipliers[] = {0.5f, 2.0f};
    FiloLightDesc descriptor;
    EXPECT_TRUE(descriptor.affectDiffuse);
    EXPECT_TRUE(descriptor.affectSpecular);
    EXPECT_FALSE(descriptor.ambientOnly);
    descriptor.lights = lights;
    descriptor.lightCount = 2;

    Context context;
    context.lightDescriptor = &descriptor;
    Point3 normal(0, 0, 1), direction;
    float dot = 0, diffuse = 0;
    Color colour;
    LightDesc* light = context.Light(0);
    // The caller gets the descriptor and not the light itself, so the calls below ask Light again
    // whenever they want another index.
    ASSERT_EQ(light, &descriptor);
    EXPECT_TRUE(light->Illuminate(context, normal, colour, direction, dot, diffuse));
    EXPECT_EQ(colour, Color(0.8f, 0.4f, 0.2f));
    EXPECT_EQ(light->LightPosition(), Point3(1, 2, 3));

    descriptor.multipliers = multipliers;
    EXPECT_TRUE(context.Light(0)->Illuminate(context, normal, colour, direction, dot, diffuse));
    // The multiplier of light 0 scales each component: 0.8, 0.4, 0.2 times 0.5. Before multipliers
    // was set the colour came through unscaled.
    EXPECT_EQ(colour, Color(0.4f, 0.2f, 0.1f));

    // In order: the null slot, one past the end, a negative index and one far outside.
    for (int missing : {1, 2, -1, 1000})
    {
        SCOPED_TRACE(missing);
        colour = Color(9, 9, 9);
        EXPECT_FALSE(context.Light(missing)->Illuminate(context, normal, colour, direction, dot, diffuse));
        EXPECT_EQ(colour, Color(9, 9, 9)) << "nothing touched";
        EXPECT_EQ(context.Light(missing)->LightPosition(), Point3::Origin);
    }
}

} // namespace
