// The figure drawn with Qt: on a window, and as PNG image, SVG drawing and PDF
// document with real text.
#pragma once

#include <memory>
#include <mutex>

#include "Figure.h"

#include <QFont>

class QGuiApplication;
class QPainter;

// The face of a text `pixels` high on the figure's page.
QFont FigureFont(const TFigure& figure, double pixels, bool bold);

// Paints the figure with the painter's coordinates as the figure's pixels. Text
// sizes are set in points for the figure's resolution, which should be the
// painting device's.
void PaintFigure(QPainter& painter, const TFigure& figure);

// Renders figures without a window. Text needs a GUI application; where the
// program runs without one, the renderer starts one on the offscreen
// platform, which never needs a display, and ends it with itself. Figures
// may be asked for from several threads; they are drawn one at a time.
class TQtFigureRenderer : public TFigureRenderer {
public:
    TQtFigureRenderer();
    ~TQtFigureRenderer() override;

    // Starts the GUI application now, on the calling thread, which must be
    // the program's main thread: for a program whose figures are asked for
    // from other threads.
    void StartApplication();

    std::string RenderFigure(const TFigure& figure, TFigureFormat format) override;

private:
    void EnsureGuiApplication();

    std::mutex mutex_;
    int argc_ = 1;
    char programName_[9] = "quelplot";
    char* argv_[2] = {programName_, nullptr};
    std::unique_ptr<QGuiApplication> application_;
};
