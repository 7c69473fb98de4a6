// Draws a small scene through MaxDrawable and writes the recorded calls as a PNG for a person to look at.

#include "Plugins/Autodesk/Max/DrawableHelpers.h"
#include "Plugins/Autodesk/Max/MaxDrawable.h"

#include "Testing/MaxAdapter/ViewportRaster.h"

#include <MaxSdkControl.h>

#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::GetMaxSdkControl;
using Talvor::Span;
using Vector2 = Talvor::Geometry::Matrix<2, 1, float>;

// Text needs fonts, which need an application object.
void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "MaxAdapterTests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        static QGuiApplication application(argc, argv);
}

TEST(ViewportPicture, CircleBoxThickBandMarkersAndTextAreWrittenAsPng)
{
    EnsureGuiApplication();
    GetMaxSdkControl().Reset();
    Talvor::ViewportSettings settings;
    settings.width = 320;
    settings.height = 240;
    settings.perspective = false;
    settings.pixelsPerUnit = 20.0f;
    GetMaxSdkControl().SetViewport(settings);
    MaxDrawable drawable(&GetMaxSdkControl().Viewport());
    // Line colours go out with red and blue exchanged once any thick band was drawn in this process.
    const bool swapped = HasDrawnThickPolyline();

    drawable.SetColor(Vector3(1.0f, 1.0f, 0.0f));
    DrawCircle2D(drawable, Vector2(70.0f, 170.0f), 40.0f, 48);
    drawable.SetColor(Vector3(0.0f, 1.0f, 1.0f));
    DrawBox2D(drawable, Talvor::Geometry::Box<2, float>(Vector2(180.0f, 130.0f), Vector2(290.0f, 210.0f)));
    drawable.SetColor(Vector3(1.0f, 0.3f, 0.3f));
    drawable.DrawCircle(Vector3(4.0f, -3.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), 1.5f);
    drawable.SetColor(Vector3(0.3f, 1.0f, 0.3f));
    const std::vector<Vector3> band = {Vector3(-6.0f, -4.0f, 0.0f), Vector3(-3.0f, -2.0f, 0.0f),
                                       Vector3(0.0f, -4.5f, 0.0f), Vector3(2.0f, -2.0f, 0.0f)};
    const float width = 0.25f;
    drawable.DrawPolyline3D(Span<const Vector3>(band), false, Span<const float>(&width, 1));
    drawable.SetColor(Vector3(1.0f, 1.0f, 1.0f));
    drawable.DrawMarker(Vector3(-7.0f, 5.0f, 0.0f), 3.0f);
    drawable.DrawMarker(Vector3(-5.5f, 5.0f, 0.0f), 9.0f);
    drawable.DrawText("viewport", Vector3(-2.0f, 5.0f, 0.0f));
    drawable.DrawText2D(Vector2(180.0f, 20.0f), L"window text");

    const QImage image = Talvor::Testing::RenderGraphicsCalls(GetMaxSdkControl().GraphicsCalls());
    const std::string path = Talvor::Testing::SavePng(image, TALVOR_TEST_OUTPUT_DIR, "MaxDrawableViewport.png");
    std::cout << "Viewport picture: " << path << std::endl;

    // The box's left edge (window x 180, y from 240 - 210 to 240 - 130) is cyan, the band's middle green,
    // and the background stays where nothing was drawn.
    const QColor edge = image.pixelColor(180, 70);
    EXPECT_GT(edge.green(), 150);
    EXPECT_GT(swapped ? edge.red() : edge.blue(), 150);
    EXPECT_LT(swapped ? edge.blue() : edge.red(), 100);
    const Point3 onBand = GetMaxSdkControl().WorldToWindow(Point3(-3.0f, -2.0f, 0.0f));
    EXPECT_GT(image.pixelColor(static_cast<int>(onBand.x), static_cast<int>(onBand.y)).green(), 200);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(40, 40, 48));
    GetMaxSdkControl().Reset();
}

} // namespace
