// The figure of a curve file in a window of its own, beside the viewer's
// window: it follows the window's size, and saves as PNG, SVG or PDF.
#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QWidget>

#include "Figure.h"

class QPushButton;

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
