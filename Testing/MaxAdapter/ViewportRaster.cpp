/*
 * Replays recorded viewport calls in order into a Qt image and saves images as PNG files.
 * Object-space points go through the call's transform and the SDK control's window mapping, while
 * calls with window points are drawn where they say. Colours are state: a SetColor call holds for
 * the calls after it until the next one of its type.
 */
#include "Testing/MaxAdapter/ViewportRaster.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>

#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace Talvor::Testing
{

namespace
{

QColor ToColor(const Point3& c)
{
    // Clamped because QColor::fromRgbF expects components from 0 to 1.
    return QColor::fromRgbF(std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f));
}

QPointF Project(const GraphicsCall& call, const Point3& objectPoint)
{
    // The point stands left of the matrix, as the SDK's row-vector convention wants, and the
    // product is the world position.
    const Point3 window = GetMaxSdkControl().WorldToWindow(objectPoint * call.transform);
    return {window.x, window.y};
}

void DrawLine(QPainter& painter, const QPolygonF& polygon, bool closed)
{
    // A single point has no segment to stroke, so it is drawn as a dot.
    if (polygon.size() == 1)
        painter.drawPoint(polygon[0]);
    else if (closed)
        painter.drawPolygon(polygon);
    else
        painter.drawPolyline(polygon);
}

} // namespace

QImage RenderGraphicsCalls(const std::vector<GraphicsCall>& calls)
{
    const ViewportSettings& settings = GetMaxSdkControl().GetViewportSettings();
    QImage image(settings.width, settings.height, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 48));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colors[3] = {Qt::white, Qt::gray, Qt::white}; // line, fill, text
    for (const GraphicsCall& call : calls)
    {
        switch (call.kind)
        {
        case GraphicsCallKind::SetColor:
            // Colour types outside the three slots are ignored, which keeps the index inside the
            // array.
            if (call.colorType >= 0 && call.colorType < 3)
                colors[call.colorType] = ToColor(call.color);
            break;
        case GraphicsCallKind::Polyline:
        case GraphicsCallKind::PolylineN:
        {
            QPolygonF polygon;
            for (const Point3& p : call.points)
                polygon << Project(call, p);
            painter.setPen(QPen(colors[LINE_COLOR], 1.5));
            painter.setBrush(Qt::NoBrush);
            DrawLine(painter, polygon, call.closed != 0);
            break;
        }
        case GraphicsCallKind::HPolyline:
        {
            QPolygonF polygon;
            for (const IPoint3& p : call.windowPoints)
                polygon << QPointF(p.x, p.y);
            painter.setPen(QPen(colors[LINE_COLOR], 1.5));
            painter.setBrush(Qt::NoBrush);
            DrawLine(painter, polygon, call.closed != 0);
            break;
        }
        case GraphicsCallKind::TriStrip:
        case GraphicsCallKind::TriStripN:
            // Each point after the second closes a triangle with the two before it: 5 points give
            // 3. Writing i + 2 on the left avoids the unsigned wrap that size() - 2 would have for
            // fewer than two points.
            for (std::size_t i = 0; i + 2 < call.points.size(); ++i)
            {
                // A triangle takes the colour of its first point, or the current fill colour when
                // the list is too short.
                const QColor fill = call.colors.size() > i ? ToColor(call.colors[i]) : colors[FILL_COLOR];
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawPolygon(QPolygonF({Project(call, call.points[i]), Project(call, call.points[i + 1]),
                                               Project(call, call.points[i + 2])}));
            }
            break;
        case GraphicsCallKind::Marker:
            if (!call.points.empty())
            {
                // Circle markers are hollow with radius 6; other markers become filled dots of
                // radius 2.5.
                const bool circle = call.marker == CIRCLE_MARKER;
                painter.setPen(QPen(colors[LINE_COLOR], 1.5));
                painter.setBrush(circle ? QBrush(Qt::NoBrush) : QBrush(colors[LINE_COLOR]));
                painter.drawEllipse(Project(call, call.points.front()), circle ? 6.0 : 2.5, circle ? 6.0 : 2.5);
            }
            break;
        case GraphicsCallKind::Text:
        case GraphicsCallKind::HText:
        {
            // Text is placed at its projected point if it has one, else at the window point, else
            // at the image origin.
            const QPointF at =
                call.kind == GraphicsCallKind::Text && !call.points.empty() ? Project(call, call.points.front())
                : !call.windowPoints.empty() ? QPointF(call.windowPoints.front().x, call.windowPoints.front().y)
                                             : QPointF();
            painter.setPen(colors[TEXT_COLOR]);
            painter.drawText(at, QString::fromStdWString(call.text));
            break;
        }
        default:
            break;
        }
    }
    // Painting ends before the image is handed back, so no active painter still holds it.
    painter.end();
    return image;
}

std::string SavePng(const QImage& image, const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    // Written under another name in the same folder and then renamed, so a reader does not meet a
    // half-written file under the final name. The process id keeps parallel programs apart:
    // view.png in process 42 becomes view.png.part42.
    const std::filesystem::path temporary =
        std::filesystem::path(folder) / (name + ".part" + std::to_string(static_cast<long>(::getpid())));
    // The format is named because the temporary suffix does not tell Qt which one to use.
    if (!image.save(QString::fromStdString(temporary.string()), "PNG"))
        throw std::runtime_error("cannot write " + temporary.string());
    std::filesystem::rename(temporary, path);
    return path.string();
}

} // namespace Talvor::Testing
