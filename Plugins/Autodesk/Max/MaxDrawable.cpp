/*
 * Draws polylines, text and markers through the host's graphics window. Thin lines go out in runs
 * that fit fixed buffers; lines with widths become triangle strips turned toward the viewer at
 * each point. A closed band is first extended by its starting point, then drawn like an open one.
 * Two things carry over between calls: a flag shared by all drawables, which DrawPolyline raises
 * for bands and SetColor reads, and the last colour, which bands repeat at every point.
 */
#include "Plugins/Autodesk/Max/MaxDrawable.h"

#include "Plugins/Autodesk/Max/DrawableHelpers.h"
#include "Plugins/Autodesk/Max/HostPolylineDrawing.h"

#include "NativeTools/TextConversions.h"

#include <array>
#include <cmath>
#include <limits>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

// Once a thick band has been drawn, the host reads the line colours of later calls with red and blue
// exchanged, so they go out swapped from then on. Kept as the host needs it; one switch turns it off.
constexpr bool kSwapLineColorAfterThickPolyline = true;

// Window text keeps the window's own y (from the top), unlike 2D lines, whose y counts from the bottom:
// callers of DrawText2D rely on it. One switch would flip it like the lines.
constexpr bool kFlipTextWindowY = false;

// The marker types for sizes 0 .. 7 and up.
constexpr std::array<MarkerType, 8> kMarkerTypes = {DOT_MARKER,  DOT2_MARKER, DOT3_MARKER, DOT4_MARKER,
                                                    DOT5_MARKER, DOT6_MARKER, DOT7_MARKER, CIRCLE_MARKER};

bool& ThickLineFlag()
{
    static bool drawn = false;
    return drawn;
}

// Truncation toward zero that is defined for every float: NaN gives 0, values beyond the int range the
// nearest end of it.
int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // 2147483648 is exact as a float, whereas the largest int is not, hence >= here. The cast
    // below is undefined outside the int range.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

Point3 ToPoint3(const Vector3& v)
{
    return Point3(v.x(), v.y(), v.z());
}

// The unit side direction of a band; a zero, infinite or undefined length gives (1, 0, 0).
Vector3 NormalizedOrUnitX(const Vector3& v)
{
    const float length = Geometry::Length(v);
    // Written as a negated condition because a NaN length fails the comparison and so takes the
    // fallback too.
    if (!(length > 0.0f && length < std::numeric_limits<float>::infinity()))
        return Vector3(1.0f, 0.0f, 0.0f);
    return v / length;
}

// Thin lines in runs through the host's line calls, closed once.
void DrawThinPolyline(GraphicsWindow* window, Span<const Vector3> points, const Point3* normals, const Point3* colors,
                      int closed)
{
    std::array<Point3, kMaxHostPolylinePoints> run;
    std::array<Point3, kMaxHostPolylinePoints> runValues;
    // Normals take precedence: when both are given, the colours are not used.
    const Point3* values = normals != nullptr ? normals : colors;
    auto draw = [&](int count, int closedFlag)
    {
        Point3* perPoint = values != nullptr ? runValues.data() : nullptr;
        if (normals != nullptr)
            window->polylineN(count, run.data(), perPoint, closedFlag, nullptr);
        else
            window->polyline(count, run.data(), perPoint, closedFlag, nullptr);
    };
    ForEachPolylinePiece(
        points.size(), closed != 0 ? PolylineClosing::ByHost : PolylineClosing::Open,
        [&](int first, int count, bool hostCloses)
        {
            for (int k = 0; k < count; ++k)
            {
                run[k] = ToPoint3(points[first + k]);
                if (values != nullptr)
                    runValues[k] = values[first + k];
            }
            draw(count, hostCloses ? closed : 0);
        },
        [&](int first, int last)
        {
            run[0] = ToPoint3(points[first]);
            run[1] = ToPoint3(points[last]);
            if (values != nullptr)
            {
                runValues[0] = values[first];
                runValues[1] = values[last];
            }
            draw(2, 0);
        });
}

// Sets the render limits back when it goes out of scope.
class RenderLimitsRestorer
{
public:
    // Reads the limits at construction, so it has to be created before they are changed.
    explicit RenderLimitsRestorer(GraphicsWindow* window) : window_(window), limits_(window->getRndLimits()) {}
    ~RenderLimitsRestorer() { window_->setRndLimits(limits_); }
    RenderLimitsRestorer(const RenderLimitsRestorer&) = delete;
    RenderLimitsRestorer& operator=(const RenderLimitsRestorer&) = delete;
    DWORD Limits() const { return limits_; }

private:
    GraphicsWindow* window_;
    DWORD limits_;
};

} // namespace

bool HasDrawnThickPolyline()
{
    return ThickLineFlag();
}

Vector3 GetViewerPosition(ViewExp* view)
{
    Matrix3 worldToView;
    view->GetAffineTM(worldToView);
    const Matrix3 worldToObject = Inverse(view->getGW()->getTransform());
    const Matrix3 viewToWorld = Inverse(worldToView);
    // A parallel view has no eye point, so one far out on the view's z axis stands in; from ten
    // million units away the direction to nearby points is nearly the same.
    const Point3 eye = view->IsPerspView() ? viewToWorld.GetTrans() : viewToWorld.GetRow(2) * -10000000.0f;
    // The window's transform is undone so that the eye is in the same space as the points to be
    // drawn; a result taken before a later SetTransform no longer fits.
    const Point3 objectEye = eye * worldToObject;
    return Vector3(objectEye.x, objectEye.y, objectEye.z);
}

void DrawThickPolyline(GraphicsWindow* window, Span<const Vector3> points, const Point3* normals, const Point3* colors,
                       const Vector3& viewer, Span<const float> widths, PolylineStripScratch& scratch)
{
    const int n = points.size();
    if (n < 2 || widths.empty())
        return;
    const std::size_t vertexCount = 2 * static_cast<std::size_t>(n);
    // Point i fills entries 2i and 2i + 1 of each array that this call uses; the others may hold
    // data of an earlier call.
    scratch.positions.resize(vertexCount);
    if (normals != nullptr)
        scratch.normals.resize(vertexCount);
    if (colors != nullptr)
        scratch.colors.resize(vertexCount);

    // An imagined point before the first, mirrored from the second, lets the loop treat the start
    // like the other points: with points at x = 0 and 1 it lies at -1.
    Vector3 previous = points[0] - (points[1] - points[0]);
    for (int i = 0; i < n; ++i)
    {
        const Vector3& p = points[i];
        const Vector3& next = points[std::min(i + 1, n - 1)];
        // The sum equals next - previous. At the last point next is p itself, so only the last
        // segment counts. When it is nearly zero, as with coinciding points, the z axis stands in.
        Vector3 tangent = (p - previous) + (next - p);
        if (Geometry::Dot(tangent, tangent) <= 1e-6f)
            tangent = Vector3(0.0f, 0.0f, 1.0f);
        // At right angles to both the line and the ray from the viewer, which turns the flat band
        // toward the viewer. A line pointing straight at the viewer gives a zero product, hence
        // the fallback.
        const Vector3 side = NormalizedOrUnitX(Geometry::Cross(tangent, p - viewer));
        // A short width list repeats its last entry: with three widths, point 5 uses the third.
        // The width is applied to either side, so a width of 2 makes a band 4 across.
        const float width = widths.size() == 1 ? widths[0] : widths[std::min(i, widths.size() - 1)];
        scratch.positions[2 * i] = ToPoint3(p - width * side);
        scratch.positions[2 * i + 1] = ToPoint3(p + width * side);
        if (normals != nullptr)
            scratch.normals[2 * i] = scratch.normals[2 * i + 1] = normals[i];
        if (colors != nullptr)
            scratch.colors[2 * i] = scratch.colors[2 * i + 1] = colors[i];
        previous = p;
    }

    std::vector<Point3> zeros(vertexCount, Point3::Origin);
    const int count = static_cast<int>(vertexCount);
    if (normals != nullptr)
    {
        window->triStripN(count, scratch.positions.data(), scratch.normals.data(), zeros.data(), 0);
        return;
    }
    const RenderLimitsRestorer restorer(window);
    // The vertex colour limit is added for this strip only; the restorer takes it back after the
    // draw call. Without colours the zeros serve as black.
    window->setRndLimits(restorer.Limits() | GW_LIMIT_VERTEX_COLORS);
    window->triStrip(count, scratch.positions.data(), colors != nullptr ? scratch.colors.data() : zeros.data(), nullptr,
                     1);
}

void DrawPolyline(GraphicsWindow* window, Span<const Vector3> points, const Point3* normals, const Point3* colors,
                  const Vector3& viewer, bool thick, Span<const float> widths, int closed,
                  PolylineStripScratch& scratch)
{
    if (!thick || widths.empty())
    {
        DrawThinPolyline(window, points, normals, colors, closed);
        return;
    }
    if (closed != 0 && points.size() >= 2)
    {
        // The band goes back to its first point, which the strip has no flag for.
        const int n = points.size();
        std::vector<Vector3> loop(points.begin(), points.end());
        loop.push_back(points[0]);
        std::vector<float> loopWidths(widths.begin(), widths.end());
        if (widths.size() > 1)
        {
            // Brought to exactly n entries before the closing point's width is added. For four
            // points, widths {1, 2} become {1, 2, 2, 2, 1}, and a fifth entry would be cut off.
            loopWidths.resize(static_cast<std::size_t>(n), widths[widths.size() - 1]);
            loopWidths.push_back(widths[0]);
        }
        std::vector<Point3> loopNormals;
        std::vector<Point3> loopColors;
        if (normals != nullptr)
        {
            loopNormals.assign(normals, normals + n);
            loopNormals.push_back(normals[0]);
        }
        if (colors != nullptr)
        {
            loopColors.assign(colors, colors + n);
            loopColors.push_back(colors[0]);
        }
        DrawThickPolyline(window, Span<const Vector3>(loop), normals != nullptr ? loopNormals.data() : nullptr,
                          colors != nullptr ? loopColors.data() : nullptr, viewer, Span<const float>(loopWidths),
                          scratch);
    }
    else
        DrawThickPolyline(window, points, normals, colors, viewer, widths, scratch);
    // Raised only on the band path; thin lines and direct calls of DrawThickPolyline leave it
    // alone.
    ThickLineFlag() = true;
}

MarkerType GetMarkerType(float size)
{
    int index = 0;
    // Tested before the cast, so a huge or infinite size never reaches it. Sizes below 1, negative
    // ones and NaN keep index 0; 3.9 is cut to 3 and gives DOT4_MARKER.
    if (size >= 7.0f)
        index = 7;
    else if (size >= 1.0f)
        index = static_cast<int>(size);
    return kMarkerTypes[static_cast<std::size_t>(index)];
}

MaxDrawable::MaxDrawable(ViewExp* view) : view_(view), window_(view->getGW()) {}

MaxDrawable::Transform MaxDrawable::GetTransform() const
{
    // Read from the window each time, so changes made to it elsewhere show up here.
    return FromMatrix3(window_->getTransform());
}

void MaxDrawable::SetTransform(const Transform& transform)
{
    window_->setTransform(ToMatrix3(transform));
}

void MaxDrawable::SetColor(const Vector3& color)
{
    const float r = color[0];
    const float g = color[1];
    const float b = color[2];
    // Only the line colour is exchanged: (1, 0.5, 0) goes out as (0, 0.5, 1), while text and fill
    // get it as given.
    if (kSwapLineColorAfterThickPolyline && ThickLineFlag())
        window_->setColor(LINE_COLOR, b, g, r);
    else
        window_->setColor(LINE_COLOR, r, g, b);
    window_->setColor(TEXT_COLOR, r, g, b);
    window_->setColor(FILL_COLOR, r, g, b);
    // Kept in its original order, because DrawPolyline3D writes it to the vertices of bands, which
    // do not go through the line colour.
    color_ = color;
}

void MaxDrawable::Flush() {}

void MaxDrawable::DrawPolyline2D(Span<const Vector2> points, bool closed)
{
    std::vector<IPoint3> windowPoints(static_cast<std::size_t>(points.size()));
    for (int i = 0; i < points.size(); ++i)
    {
        const float height = static_cast<float>(window_->getWinSizeY());
        // The flip comes before the truncation: in a window 600 high, y = 10.5 gives 589.5 and
        // then 589.
        windowPoints[i] = IPoint3(TruncateToInt(points[i].x()), TruncateToInt(height - points[i].y()), 0);
    }
    ForEachPolylinePiece(
        points.size(), closed ? PolylineClosing::ByHost : PolylineClosing::Open,
        [&](int first, int count, bool hostCloses)
        { window_->hPolyline(count, windowPoints.data() + first, nullptr, hostCloses ? 1 : 0, nullptr); },
        [&](int first, int last)
        {
            std::array<IPoint3, 2> pair{windowPoints[first], windowPoints[last]};
            window_->hPolyline(2, pair.data(), nullptr, 0, nullptr);
        });
}

void MaxDrawable::DrawPolyline3D(Span<const Vector3> points, bool closed, Span<const float> widths)
{
    if (widths.empty())
    {
        DrawThinPolyline(window_, points, nullptr, nullptr, closed ? 1 : 0);
        return;
    }
    const std::vector<Point3> colors(static_cast<std::size_t>(points.size()), ToPoint3(color_));
    DrawPolyline(window_, points, nullptr, colors.data(), GetViewerPosition(view_), true, widths, closed ? 1 : 0,
                 scratch_);
}

void MaxDrawable::DrawText(std::string_view text, const Vector3& position)
{
    const std::wstring wide = AnsiToWide(text);
    Point3 p = ToPoint3(position);
    window_->text(&p, wide.c_str());
}

void MaxDrawable::DrawText2D(const Vector2& position, const wchar_t* text)
{
    const float y = kFlipTextWindowY ? static_cast<float>(window_->getWinSizeY()) - position.y() : position.y();
    IPoint3 p(TruncateToInt(position.x()), TruncateToInt(y), 0);
    window_->hText(&p, text);
}

void MaxDrawable::DrawMarker(const Vector3& position, float size)
{
    Point3 p = ToPoint3(position);
    window_->marker(&p, GetMarkerType(size));
}

void MaxDrawable::DrawIndexedPolyline(Span<const Vector3> points, Span<const float>, Span<const int> indices)
{
    // The namespace is spelled out because a plain DrawIndexedPolyline would find this method and
    // not the free function. The widths are ignored.
    Max::DrawIndexedPolyline(*this, points, indices);
}

void MaxDrawable::DrawCircle(const Vector3& centre, const Vector3& normal, float radius)
{
    DrawCircleMarker(*this, centre, normal, radius, 20);
}

MaxDrawable::Vector2 MaxDrawable::GetWindowSize() const
{
    // DrawPolyline2D flips against this height, so a y equal to it lands on window row 0.
    return Vector2(static_cast<float>(window_->getWinSizeX()), static_cast<float>(window_->getWinSizeY()));
}

} // namespace Talvor::Plugins::Autodesk::Max
