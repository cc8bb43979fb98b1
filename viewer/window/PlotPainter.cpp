#include "PlotPainter.h"

#include <cstdlib>

#include <QBuffer>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QSvgGenerator>

#include "RecordingCanvas.h"
#include "SafeOutputFile.h"

QColor ToQColor(TColor color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {

// Bresenham's line from (x0, y0) towards (x1, y1), the end point left out.
QPolygon LinePixels(int x0, int y0, int x1, int y1)
{
    QPolygon pixels;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    while (x0 != x1 || y0 != y1) {
        pixels << QPoint(x0, y0);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    return pixels;
}

// The operations of Shape1 painting itself.
void PaintShape1(TPlotCanvas& canvas)
{
    canvas.SetPenColor(clBlack);
    canvas.SetBrushColor(clWhite);
    canvas.Rectangle(Shape1Rect.left(), Shape1Rect.top(), Shape1Rect.left() + Shape1Rect.width(),
                     Shape1Rect.top() + Shape1Rect.height());
}

}  // namespace

TPainterCanvas::TPainterCanvas(QPainter& painter, TCanvasState& state, TLines lines)
    : painter_(painter), state_(state), lines_(lines)
{
}

void TPainterCanvas::SetPenColor(TColor color)
{
    state_.penColor = color;
}

void TPainterCanvas::SetBrushColor(TColor color)
{
    state_.brushColor = color;
}

void TPainterCanvas::UsePenAndBrush()
{
    QPen pen(ToQColor(state_.penColor));
    pen.setWidth(1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    painter_.setBrush(ToQColor(state_.brushColor));
}

// A one-pixel outline on the box's edges covers columns x1 ... x2 - 1 and rows
// y1 ... y2 - 1, which is QPainter's stroked rectangle one pixel smaller. On
// pixels the outline and the inside are filled as whole pixel cells, which
// stay on the same pixels at any device pixel ratio.
void TPainterCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (lines_ == TLines::Vectors) {
        UsePenAndBrush();
        painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
        return;
    }
    if (x2 <= x1 || y2 <= y1) return;
    const QColor pen = ToQColor(state_.penColor);
    painter_.fillRect(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), ToQColor(state_.brushColor));
    painter_.fillRect(QRect(x1, y1, x2 - x1, 1), pen);
    painter_.fillRect(QRect(x1, y2 - 1, x2 - x1, 1), pen);
    painter_.fillRect(QRect(x1, y1, 1, y2 - y1), pen);
    painter_.fillRect(QRect(x2 - 1, y1, 1, y2 - y1), pen);
}

void TPainterCanvas::MoveTo(int x, int y)
{
    state_.x = x;
    state_.y = y;
}

void TPainterCanvas::LineTo(int x, int y)
{
    if (lines_ == TLines::Pixels) {
        const QColor pen = ToQColor(state_.penColor);
        for (const QPoint& cell : LinePixels(state_.x, state_.y, x, y)) {
            painter_.fillRect(QRect(cell, QSize(1, 1)), pen);
        }
    } else {
        UsePenAndBrush();
        painter_.drawLine(QPoint(state_.x, state_.y), QPoint(x, y));
    }
    MoveTo(x, y);
}

// At one device pixel per pixel, the aliased ellipse in the box one pixel
// smaller covers exactly the box's pixels. At a higher ratio the outline runs
// half a pixel inside the box's edges, smoothed, so it fills the same pixels'
// area with the finer device pixels.
void TPainterCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    UsePenAndBrush();
    if (lines_ == TLines::Vectors || painter_.device()->devicePixelRatioF() == 1.0) {
        painter_.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
        return;
    }
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.drawEllipse(QRectF(x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1));
    painter_.restore();
}

TImageCanvas::TImageCanvas(QImage& image, std::function<void()> changed)
    : image_(image), changed_(std::move(changed))
{
}

void TImageCanvas::Paint(const std::function<void(TPlotCanvas&)>& operation)
{
    QPainter painter(&image_);
    TPainterCanvas canvas(painter, state_, TPainterCanvas::TLines::Pixels);
    operation(canvas);
    painter.end();
    if (changed_) changed_();
}

void TImageCanvas::SetPenColor(TColor color)
{
    state_.penColor = color;
}

void TImageCanvas::SetBrushColor(TColor color)
{
    state_.brushColor = color;
}

void TImageCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Paint([&](TPlotCanvas& canvas) { canvas.Rectangle(x1, y1, x2, y2); });
}

void TImageCanvas::MoveTo(int x, int y)
{
    state_.x = x;
    state_.y = y;
}

void TImageCanvas::LineTo(int x, int y)
{
    Paint([&](TPlotCanvas& canvas) { canvas.LineTo(x, y); });
}

void TImageCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Paint([&](TPlotCanvas& canvas) { canvas.Ellipse(x1, y1, x2, y2); });
}

QImage NewFormImage(qreal devicePixelRatio)
{
    QImage image(FormClientSize * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(ToQColor(clBtnFace));
    TImageCanvas canvas(image, nullptr);
    PaintShape1(canvas);
    return image;
}

QImage RenderPlotArea(const std::vector<TCanvasOp>& ops)
{
    QImage image = NewFormImage();
    TImageCanvas canvas(image, nullptr);
    ReplayCanvasOps(ops, canvas);
    return image.copy(Shape1Rect);
}

bool TQtPlotImageWriter::WritePng(const std::vector<TCanvasOp>& ops, const std::string& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!RenderPlotArea(ops).save(&buffer, "PNG")) return false;
    WriteOutputFile(path, std::string_view(bytes.constData(), bytes.size()));
    return true;
}

bool TQtPlotImageWriter::WriteSvg(const std::vector<TCanvasOp>& ops, const std::string& path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(Shape1Rect.size());
    svg.setViewBox(QRect(QPoint(0, 0), Shape1Rect.size()));
    svg.setResolution(96);
    svg.setTitle("Quelplot");
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    // Pixel (x, y) is the unit square from (x, y); its centre lies half a unit in.
    painter.translate(0.5 - Shape1Rect.left(), 0.5 - Shape1Rect.top());
    TCanvasState state;
    TPainterCanvas canvas(painter, state, TPainterCanvas::TLines::Vectors);
    PaintShape1(canvas);
    ReplayCanvasOps(ops, canvas);
    if (!painter.end()) return false;
    WriteOutputFile(path, std::string_view(bytes.constData(), bytes.size()));
    return true;
}
