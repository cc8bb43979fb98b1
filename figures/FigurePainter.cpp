/*
 * Draws a TFigure with QPainter and encodes it as PNG, SVG or PDF bytes. PaintFigure fills the
 * page white, then draws each panel (grid, series clipped to the plot box, frame, ticks and
 * labels), then the figure's texts, with the legend last on top. Pen widths are points times
 * figure.pointSize, and font sizes are turned from pixels into points through the dpi; each
 * encoder gives its device the figure's dpi so both come out at the intended pixels.
 * TQtFigureRenderer creates an offscreen QGuiApplication when no Qt application exists yet, and
 * runs every render under one mutex.
 */
#include "FigurePainter.h"

#include <clocale>
#include <stdexcept>

#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace {

// Colours of the roles and the furniture.
const QColor MeasuredColour(31, 78, 153);
const QColor ModelColour(200, 55, 45);
const QColor OtherModelColour(30, 130, 80);
const QColor MissingColour(120, 120, 120);
const QColor ZeroColour(110, 110, 110);
const QColor GridColour(226, 226, 226);

// fromStdString reads the bytes as UTF-8, so texts such as "τ" and "∞" come through intact.
QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// A point size of pixels * 72 / dpi is exactly `pixels` tall on a device of the figure's dpi: 15
// pixels at 150 dpi is 7.2 pt. The families are tried in order, and the style hint picks some
// sans-serif face when none of them is installed.
QFont FigureFont(const TFigure& figure, double pixels, bool bold)
{
    QFont font;
    font.setFamilies({"Liberation Sans", "DejaVu Sans", "Arial", "Helvetica"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pixels * 72.0 / figure.dpi);
    font.setBold(bold);
    return font;
}

namespace {

// A pen `points` wide at the figure's resolution.
QPen FigurePen(const TFigure& figure, const QColor& colour, double points,
               Qt::PenStyle style = Qt::SolidLine)
{
    // Flat caps end a line exactly at its end points, and round joins keep the model polyline's
    // bends smooth.
    return QPen(colour, points * figure.pointSize, style, Qt::FlatCap, Qt::RoundJoin);
}

QRectF BoxRect(const TPixelBox& box)
{
    return QRectF(box.left, box.top, box.width, box.height);
}

// The width is measured with the painter's own device metrics so the alignment shift matches what
// is drawn. The painter is moved to the anchor before it is rotated, so upright text turns about
// its anchor and the shift runs along the text. rotate(-90) turns anticlockwise because y grows
// downwards. save/restore undo the transform for the next text.
void DrawText(QPainter& painter, const TFigure& figure, const TFigureText& text)
{
    const QFont font = FigureFont(figure, text.size, text.bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString content = ToQt(text.text);
    const double width = QFontMetricsF(font, painter.device()).horizontalAdvance(content);
    const double shift = text.align == TTextAlign::Left     ? 0
                         : text.align == TTextAlign::Centre ? width / 2
                                                            : width;
    painter.save();
    painter.translate(text.x, text.y);
    if (text.upright) painter.rotate(-90);
    painter.drawText(QPointF(-shift, 0), content);
    painter.restore();
}

// Filled markers have no outline. Rings get a 0.9 pt outline and a white fill, which hides grid
// and model lines inside them.
void DrawMarker(QPainter& painter, const TFigure& figure, QPointF centre, const QColor& colour,
                double radius)
{
    if (figure.filledMarkers) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
    } else {
        painter.setPen(FigurePen(figure, colour, 0.9));
        painter.setBrush(Qt::white);
    }
    painter.drawEllipse(centre, radius, radius);
}

// Half the arm is at least 2 points, so crosses stay visible when markers are tiny: at 150 dpi
// with full-size text, pointSize is 2.08 px and the arm is at least 4.17 px.
void DrawCross(QPainter& painter, const TFigure& figure, QPointF centre)
{
    const double half = std::max(figure.markerRadius, 2.0 * figure.pointSize);
    painter.setPen(FigurePen(figure, MissingColour, 1.0));
    painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
    painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
}

void DrawPolyline(QPainter& painter, const QPen& pen, const QPolygonF& points)
{
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points);
}

// Every point is first mapped through the panel's axes. Marker roles draw one marker per point,
// with differences in the measured colour. Line roles join the points in the order given, so a
// line series must already be ordered along x.
void DrawSeries(QPainter& painter, const TFigure& figure, const TFigurePanel& panel,
                const TFigureSeries& series)
{
    QPolygonF points;
    for (const TDataPoint& p : series.points) {
        points << QPointF(PanelPixelX(panel, p.x), PanelPixelY(panel, p.y));
    }
    switch (series.role) {
    case TFigureRole::Measured:
    case TFigureRole::Difference:
        for (const QPointF& p : points) {
            DrawMarker(painter, figure, p, MeasuredColour, figure.markerRadius);
        }
        break;
    case TFigureRole::NoMeasurement:
        for (const QPointF& p : points) DrawCross(painter, figure, p);
        break;
    case TFigureRole::Model:
        DrawPolyline(painter, FigurePen(figure, ModelColour, ModelLineWidth), points);
        break;
    case TFigureRole::OtherModel:
        DrawPolyline(painter, FigurePen(figure, OtherModelColour, ModelLineWidth, Qt::DashDotLine),
                     points);
        break;
    case TFigureRole::Zero:
        DrawPolyline(painter, FigurePen(figure, ZeroColour, 0.7), points);
        break;
    case TFigureRole::Reference:
        DrawPolyline(painter, FigurePen(figure, ModelColour, 1.1, Qt::DashLine), points);
        break;
    }
}

// A light line at each tick across the whole box, drawn before the series so data lie on top of
// it.
void DrawGrid(QPainter& painter, const TFigure& figure, const TFigurePanel& panel)
{
    painter.setPen(FigurePen(figure, GridColour, 0.5));
    const QRectF box = BoxRect(panel.box);
    for (const TTick& tick : panel.x.ticks) {
        const double x = PanelPixelX(panel, tick.value);
        painter.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
    }
    for (const TTick& tick : panel.y.ticks) {
        const double y = PanelPixelY(panel, tick.value);
        painter.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
    }
}

// Ticks outwards from the box's bottom and left edges, with their labels.
void DrawTicks(QPainter& painter, const TFigure& figure, const TFigurePanel& panel)
{
    const QFont font = FigureFont(figure, figure.tickTextSize, false);
    const QFontMetricsF metrics(font, painter.device());
    painter.setFont(font);
    const QRectF box = BoxRect(panel.box);
    // Space of 3 points between a tick's outer end and its label.
    const double gap = 3 * figure.pointSize;
    const QPen tickPen = FigurePen(figure, Qt::black, 0.8);
    for (const TTick& tick : panel.x.ticks) {
        const double x = PanelPixelX(panel, tick.value);
        painter.setPen(tickPen);
        painter.drawLine(QPointF(x, box.bottom()), QPointF(x, box.bottom() + figure.tickLength));
        // An unlabelled axis still gets its tick marks; only the text is left to the panel that
        // shares the axis.
        if (!panel.x.labelled) continue;
        const QString text = ToQt(tick.text);
        // Centred under the tick, with its baseline one ascent below the gap, so the label's top
        // sits the gap below the tick.
        painter.drawText(QPointF(x - metrics.horizontalAdvance(text) / 2,
                                 box.bottom() + figure.tickLength + gap + metrics.ascent()),
                         text);
    }
    for (const TTick& tick : panel.y.ticks) {
        const double y = PanelPixelY(panel, tick.value);
        painter.setPen(tickPen);
        painter.drawLine(QPointF(box.left() - figure.tickLength, y), QPointF(box.left(), y));
        if (!panel.y.labelled) continue;
        const QString text = ToQt(tick.text);
        // Labels end at this x, right-aligned towards the tick.
        const double right = box.left() - figure.tickLength - gap;
        // The baseline at y + (ascent - descent) / 2 puts the middle of the glyph box on the
        // tick's y.
        painter.drawText(QPointF(right - metrics.horizontalAdvance(text),
                                 y + (metrics.ascent() - metrics.descent()) / 2),
                         text);
    }
}

// The clip is set between save and restore so it covers only the series. The frame is drawn after
// them so it stays over markers at the edge, and the ticks and labels outside the box come last.
void DrawPanel(QPainter& painter, const TFigure& figure, const TFigurePanel& panel)
{
    const QRectF box = BoxRect(panel.box);
    DrawGrid(painter, figure, panel);
    painter.save();
    painter.setClipRect(box);
    for (const TFigureSeries& series : panel.series) DrawSeries(painter, figure, panel, series);
    painter.restore();
    painter.setPen(FigurePen(figure, Qt::black, 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    DrawTicks(painter, figure, panel);
}

// Each sample is centred 0.3 of the text size above the baseline, about the middle of lowercase
// letters. Line roles get a short line, and crosses stand for missing points. Any other role gets
// a marker of at least 2 points radius. The text starts half a text size past the sample.
void DrawLegend(QPainter& painter, const TFigure& figure)
{
    for (const TLegendEntry& entry : figure.legend) {
        const double middle = entry.y - 0.3 * figure.tickTextSize;
        const QPointF centre(entry.x + figure.legendSampleWidth / 2, middle);
        switch (entry.role) {
        case TFigureRole::Model:
            DrawPolyline(painter, FigurePen(figure, ModelColour, ModelLineWidth),
                         QPolygonF({QPointF(entry.x, middle),
                                    QPointF(entry.x + figure.legendSampleWidth, middle)}));
            break;
        case TFigureRole::OtherModel:
            DrawPolyline(painter,
                         FigurePen(figure, OtherModelColour, ModelLineWidth, Qt::DashDotLine),
                         QPolygonF({QPointF(entry.x, middle),
                                    QPointF(entry.x + figure.legendSampleWidth, middle)}));
            break;
        case TFigureRole::NoMeasurement:
            DrawCross(painter, figure, centre);
            break;
        default:
            DrawMarker(painter, figure, centre, MeasuredColour,
                       std::max(figure.markerRadius, 2.0 * figure.pointSize));
            break;
        }
        DrawText(painter, figure,
                 {entry.text, entry.x + figure.legendSampleWidth + 0.5 * figure.tickTextSize,
                  entry.y, TTextAlign::Left, figure.tickTextSize});
    }
}

// Without a desktop session Qt warns at start that it has no runtime folder.
// The renderer uses none, and a script should find only the program's own
// lines on the standard error; every other message passes.
QtMessageHandler PassedMessages = nullptr;

// Drops only messages that start with the runtime-folder prefix. Every other message goes to the
// handler that was in place, and is dropped when none was recorded.
void SkipRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context,
                              const QString& message)
{
    if (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR")) return;
    if (PassedMessages != nullptr) PassedMessages(type, context, message);
}

// The image's dots per metre carry the dpi so font point sizes become the figure's pixels: 150 dpi
// gives 150 / 0.0254 = 5905.5, rounded to 5906. RGB32 has no alpha, and PaintFigure fills the page
// white. Fractional sizes are truncated.
QByteArray PngBytes(const TFigure& figure)
{
    QImage image(QSize(int(figure.width), int(figure.height)), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(figure.dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    PaintFigure(painter, figure);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("The PNG image could not be encoded.");
    }
    return bytes;
}

// Size and view box are both in figure pixels, and the resolution lets fonts map to pixels as on
// an image. The bytes are complete only after end() succeeds.
QByteArray SvgBytes(const TFigure& figure)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(int(figure.width), int(figure.height)));
    svg.setViewBox(QRectF(0, 0, figure.width, figure.height));
    svg.setResolution(figure.dpi);
    svg.setTitle(ToQt(figure.title));
    svg.setDescription("Quelplot figure");
    QPainter painter;
    if (!painter.begin(&svg)) throw std::runtime_error("The SVG drawing could not be started.");
    PaintFigure(painter, figure);
    if (!painter.end()) throw std::runtime_error("The SVG drawing could not be finished.");
    return bytes;
}

// The inner block ends the writer before the buffer's bytes are returned. The page size is in
// points: 1200 x 900 pixels at 150 dpi give 576 x 432 pt. ExactMatch keeps that custom size
// instead of a nearby standard page.
QByteArray PdfBytes(const TFigure& figure)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(figure.dpi);
        const QSizeF points(figure.width * 72.0 / figure.dpi, figure.height * 72.0 / figure.dpi);
        pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(ToQt(figure.title));
        pdf.setCreator("Quelplot");
        QPainter painter;
        if (!painter.begin(&pdf)) {
            throw std::runtime_error("The PDF document could not be started.");
        }
        // The page holds whole points; the figure is fitted to it.
        painter.scale(pdf.width() / figure.width, pdf.height() / figure.height);
        PaintFigure(painter, figure);
        if (!painter.end()) {
            throw std::runtime_error("The PDF document could not be finished.");
        }
    }
    return bytes;
}

}  // namespace

// Render hints and the transform are saved and restored, so a caller's painter is left as it was.
// The order sets the layers: panels, then texts, then the legend on top.
void PaintFigure(QPainter& painter, const TFigure& figure)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillRect(QRectF(0, 0, figure.width, figure.height), Qt::white);
    for (const TFigurePanel& panel : figure.panels) DrawPanel(painter, figure, panel);
    for (const TFigureText& text : figure.texts) DrawText(painter, figure, text);
    DrawLegend(painter, figure);
    painter.restore();
}

TQtFigureRenderer::TQtFigureRenderer() = default;

TQtFigureRenderer::~TQtFigureRenderer() = default;

// Lets a caller create the application ahead of the first render, under the same lock.
void TQtFigureRenderer::StartApplication()
{
    std::lock_guard<std::mutex> lock(mutex_);
    EnsureGuiApplication();
}

// Must be called with mutex_ held. An existing Qt application is reused, and the platform variable
// and handler are set only when one is created. The offscreen platform needs no display. The
// message filter is installed only while the application starts. Qt keeps references to argc and
// argv, so they must outlive the application.
void TQtFigureRenderer::EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PassedMessages = qInstallMessageHandler(SkipRuntimeFolderWarning);
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
    qInstallMessageHandler(PassedMessages);
    // Qt takes the process locale from the environment; numbers are always
    // read and written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
}

// Any format other than PNG or SVG gives PDF. The copy uses the byte count, so zero bytes inside
// the file are kept. Encoding errors propagate as std::runtime_error, and the lock guard releases
// the mutex.
std::string TQtFigureRenderer::RenderFigure(const TFigure& figure, TFigureFormat format)
{
    std::lock_guard<std::mutex> lock(mutex_);
    EnsureGuiApplication();
    const QByteArray bytes = format == TFigureFormat::Png   ? PngBytes(figure)
                             : format == TFigureFormat::Svg ? SvgBytes(figure)
                                                            : PdfBytes(figure);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
