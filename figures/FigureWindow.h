// The figure of a curve file in a window of its own, beside the viewer's
// window: it follows the window's size, and saves as PNG, SVG or PDF.
#pragma once

#include <functional>
#include <memory>

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include "Figure.h"

class QPushButton;

// Room left around a new window for the title bar and borders the window
// manager adds; they are unknown until the window is shown.
const QMargins WindowFrameAllowance(8, 32, 8, 8);

// Where a new window goes on a screen whose free area is `available`: the
// returned rectangle is the window's inside, `wanted` shrunk to what fits with
// `frame` around it, and moved from `wanted`'s place just far enough that the
// window and its frame lie on the screen. Never below `minimum`; a screen
// smaller than that gets the window at its top left corner.
QRect FitToScreen(const QRect& wanted, const QSize& minimum, const QRect& available,
                  const QMargins& frame = WindowFrameAllowance);

// Gives a new window the inside `inside` (from FitToScreen); its frame will
// begin WindowFrameAllowance's left and top before it.
void PlaceNewWindow(QWidget& window, const QRect& inside);

// The free area of the screen a new window of `parent` (or without one) opens on.
QRect AvailableScreenArea(const QWidget* parent);

class TFigureWindow : public QWidget {
    Q_OBJECT

public:
    TFigureWindow(const TFigureData& data, QWidget* parent = nullptr);
    ~TFigureWindow() override;

    // The figure as the window shows it now.
    TFigure ShownFigure() const;

    // Renders the figure at the window's size into `path`: PNG at twice the
    // resolution, so it stays sharp, SVG and PDF as shown. False after an error
    // box that names the file and the reason.
    bool SaveFigure(TFigureFormat format, const QString& path);

    // The save dialog's answer (empty when cancelled) and the error box; tests
    // replace them.
    std::function<QString(TFigureFormat)> chooseSavePath;
    std::function<void(const QString&)> showErrorBox;

    QWidget* FigureArea;
    QPushButton* SavePngButton;
    QPushButton* SaveSvgButton;
    QPushButton* SavePdfButton;

private:
    void Save(TFigureFormat format);

    std::unique_ptr<TFigureData> data_;
};
