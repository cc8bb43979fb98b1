/*
 * Shows a figure in its own top-level window, sized to fit the screen, with buttons that save the
 * figure as PNG, SVG or PDF. The drawing area repaints by asking the window for ShownFigure, which
 * describes the data at the area's current pixel size and resolution, so the figure follows every
 * resize. A save goes from Save to chooseSavePath and then to SaveFigure, which renders with a
 * local TQtFigureRenderer and writes the bytes with WriteOutputFile. Errors are shown through
 * showErrorBox. Because the dialog and the error box are std::function members set in the
 * constructor, they can be replaced.
 */
#include "FigureWindow.h"

#include <algorithm>

#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "FigurePainter.h"
#include "SafeOutputFile.h"

namespace {

// Paints the figure at its own size and the screen's resolution.
class TFigureArea : public QWidget {
public:
    // The area is a child of the window, so Qt deletes it with the window and the reference never
    // outlives its target.
    explicit TFigureArea(TFigureWindow& window) : QWidget(&window), window_(window) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The figure is rebuilt on every paint, so it always uses the area's current size.
        PaintFigure(painter, window_.ShownFigure());
    }

private:
    TFigureWindow& window_;
};

// The suffix names the dialog's default file and its filter; the empty string after the switch is
// only reached for a value outside the three enumerators.
const char* Suffix(TFigureFormat format)
{
    switch (format) {
    case TFigureFormat::Png: return "png";
    case TFigureFormat::Svg: return "svg";
    case TFigureFormat::Pdf: return "pdf";
    }
    return "";
}

// The figure area's size when the screen has room for it, and the least it
// takes where the screen has.
const QSize WantedFigureArea(960, 690);
const QSize MinimumFigureArea(480, 360);

}  // namespace

// Worked example: available (0,0,1024,768) with frame (8,32,8,8) gives room (8,32,1008,728);
// wanted (100,100,1000,700) keeps its size, x becomes min(100, 8+1008-1000) = 16 and y becomes
// min(100, 32+728-700) = 60.
QRect FitToScreen(const QRect& wanted, const QSize& minimum, const QRect& available,
                  const QMargins& frame)
{
    const QRect room = available.marginsRemoved(frame);
    const QSize size = wanted.size().boundedTo(room.size()).expandedTo(minimum);
    // Clamps a start so that [at, at+length) ends inside the room. When the length exceeds the
    // room, the upper bound falls below `from`, and max puts the window at the room's start.
    const auto place = [](int at, int length, int from, int roomLength) {
        return std::max(from, std::min(at, from + roomLength - length));
    };
    return QRect(QPoint(place(wanted.x(), size.width(), room.x(), room.width()),
                        place(wanted.y(), size.height(), room.y(), room.height())),
                 size);
}

void PlaceNewWindow(QWidget& window, const QRect& inside)
{
    // resize sets the inside, while move places the frame's corner, hence the allowance is
    // subtracted from the position.
    window.resize(inside.size());
    window.move(inside.topLeft() - QPoint(WindowFrameAllowance.left(), WindowFrameAllowance.top()));
}

QRect AvailableScreenArea(const QWidget* parent)
{
    // With no parent the primary screen is used; with no screen at all a fixed 1024x768 area
    // stands in.
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

TFigureWindow::TFigureWindow(const TFigureData& data, QWidget* parent)
    : QWidget(parent, Qt::Window), data_(std::make_unique<TFigureData>(data))
{
    // The window deletes itself when closed, which also frees data_.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString("Figure: " + data.name));
    FigureArea = new TFigureArea(*this);
    const QRect available = AvailableScreenArea(parent);
    SavePngButton = new QPushButton("Save as PNG…", this);
    SaveSvgButton = new QPushButton("Save as SVG…", this);
    SavePdfButton = new QPushButton("Save as PDF…", this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SavePngButton);
    buttons->addWidget(SaveSvgButton);
    buttons->addWidget(SavePdfButton);
    buttons->setContentsMargins(6, 0, 6, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(FigureArea, 1);
    layout->addLayout(buttons);
    // On a small screen (or a large scale factor) the figure area gives up
    // size, down to its minimum or what the screen leaves, so the Save buttons
    // stay on the screen.
    const QSize buttonRoom(
        0, SavePngButton->sizeHint().height() + std::max(layout->spacing(), 0) + 6);
    // buttonRoom is the button row's height plus the layout spacing plus the layout's 6-pixel
    // bottom margin; the figure area gets what is left.
    const QSize screenRoom = available.marginsRemoved(WindowFrameAllowance).size() - buttonRoom;
    // Example: if the screen leaves 400x300, the minimum is min(480x360, max(400x300, 160x120)) =
    // 400x300; the area never goes below 160x120.
    FigureArea->setMinimumSize(MinimumFigureArea.boundedTo(screenRoom.expandedTo(QSize(160, 120))));
    const QSize minimum = FigureArea->minimumSize() + buttonRoom;
    const QSize wanted = WantedFigureArea + buttonRoom;
    // The window is first centred on the free area, then FitToScreen shrinks and shifts it.
    const QPoint centred = available.center() - QPoint(wanted.width() / 2, wanted.height() / 2);
    PlaceNewWindow(*this, FitToScreen(QRect(centred, wanted), minimum, available));

    // The default file name is the data's name with the format's suffix, e.g. "name.png".
    chooseSavePath = [this](TFigureFormat format) {
        const QString suffix = Suffix(format);
        const QString name = QString::fromStdString(data_->name) + "." + suffix;
        return QFileDialog::getSaveFileName(this, "Save the figure", name,
                                            suffix.toUpper() + " (*." + suffix + ")");
    };
    showErrorBox = [this](const QString& text) { QMessageBox::critical(this, "Quelplot41", text); };
    connect(SavePngButton, &QPushButton::clicked, this, [this] { Save(TFigureFormat::Png); });
    connect(SaveSvgButton, &QPushButton::clicked, this, [this] { Save(TFigureFormat::Svg); });
    connect(SavePdfButton, &QPushButton::clicked, this, [this] { Save(TFigureFormat::Pdf); });
}

TFigureWindow::~TFigureWindow() = default;

// Uses the area's pixels and logical horizontal DPI, the same size and resolution the paint event
// draws at.
TFigure TFigureWindow::ShownFigure() const
{
    const TFigurePage page{FigureArea->width(), FigureArea->height(),
                           FigureArea->logicalDpiX(), ""};
    return DescribeFigure(*data_, page);
}

bool TFigureWindow::SaveFigure(TFigureFormat format, const QString& path)
{
    // Twice the pixels at twice the resolution: the same figure, finer.
    const int scale = format == TFigureFormat::Png ? 2 : 1;
    // Example: a 960x690 area at 96 dpi gives a PNG of 1920x1380 at 192 dpi, so point-sized text
    // scales with the pixels.
    const TFigurePage page{FigureArea->width() * scale, FigureArea->height() * scale,
                           FigureArea->logicalDpiX() * scale, ""};
    try {
        // The renderer is local, so anything it sets up ends when this call returns.
        TQtFigureRenderer renderer;
        WriteOutputFile(path.toStdString(),
                        renderer.RenderFigure(DescribeFigure(*data_, page), format));
        return true;
    } catch (const std::exception& error) {
        showErrorBox(QString::fromStdString(error.what()));
        return false;
    }
}

void TFigureWindow::Save(TFigureFormat format)
{
    const QString path = chooseSavePath(format);
    // An empty path means the dialog was cancelled, and nothing is written.
    if (!path.isEmpty()) SaveFigure(format, path);
}
