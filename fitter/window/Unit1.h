// Unit1, the fitter's window: the form TForm1 (the form, its controls and handlers
// keep their design-time names). It lays out the controls, wires the buttons to the
// toolkit-free handlers and carries out the TFitterWindow operations on its
// widgets. Start runs on a worker thread (TBackgroundStart); the strip below
// the controls shows its progress and can stop it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "BackgroundStart.h"
#include "TableDialog.h"
#include "PatternHintJob.h"
#include "FitterState.h"
#include "FitterWindow.h"

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TForm1 : public QWidget, public TFitterWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    std::string ReadBoxText(TFitterControl box) override;
    void WriteBoxText(TFitterControl box, const std::string& text) override;
    bool IsBoxChecked(TFitterControl box) override;
    void AppendReportLine(const std::string& text) override;
    void ClearReport() override;
    void SetStartCaption(const std::string& text) override;
    void ShowConversionError(const std::string& text, TNumberKind kind, const std::string& detail) override;
    void ShowErrorMessage(const std::string& text, const std::string& detail) override;

    // Puts a measurement file's path into the path box, as File Select does.
    void SetMeasurementPath(const QString& path);

    // A Start run is on the worker and its outcome not yet shown.
    bool Running() const { return start_.Running(); }

    // The report pane's context menu: the pane's own entries and Details.
    std::unique_ptr<QMenu> CreateReportMenu();

    // Where error message boxes go (text, detail); a modal box by default.
    // Tests replace it.
    std::function<void(const QString&, const QString&)> showErrorBox;

    QPushButton* Button1;  // Start
    QPushButton* Button2;  // Default
    QPushButton* Button3;  // Clear
    QPushButton* Button4;  // "<<" a ... Button7 "<<" d
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;  // File Select
    QPlainTextEdit* Memo1;
    std::map<TFitterControl, QLineEdit*> edits;
    std::map<TFitterControl, QAbstractButton*> checks;

    // The strip below the layout's controls.
    QLabel* StatusLabel;      // a running fit's progress; after a run, the hint to its notes
    QPushButton* StopButton;
    // The details of the last run, in a window of their own.
    QAction* DetailsAction;   // Ctrl+D and the report pane's context menu
    // Opens the details at the last run's global least-squares fit (never
    // shown in the report, the boxes or the curve file).
    QAction* LeastSquaresAction;
    QWidget* DetailsWindow;
    QPlainTextEdit* DetailsText;

signals:
    // A Start run's outcome has been shown and the controls are enabled again.
    void RunFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The handlers keep the form's design-time names.
    void Button1Click();  // Start
    void Button2Click();  // Default
    void Button3Click();  // Clear
    void Button4Click();  // "<<" of a: the Answer into the Initial Number
    void Button5Click();  // "<<" of b
    void Button6Click();  // "<<" of c
    void Button7Click();  // "<<" of d
    void Button8Click();  // File Select
    void StopClick();     // the strip's Stop
    void ShowDetails();
    void ShowLeastSquares();

public:
    // A table (.csv, .tsv) in the path box: the dialog asks which series to
    // fit, then Start runs on it.
    void OpenTable(const QString& path);
    // Fits `series` of the table at `path` now, and whenever Start is clicked
    // while the path box names that table: by least squares, and by the
    // search where the series is one a measurement file could hold. The run
    // ends with the details and the series' figure shown.
    void UseTableSeries(const QString& path, const TTableSeries& series);
    QPointer<QWidget> FigureWindow;  // the last table run's figure

private:
    void CreateControls();
    void CreateStatusStrip(const QSize& layout);
    void CreateDetailsWindow();
    void ShowReportMenu(const QPoint& at);
    void SetInputsEnabled(bool enabled);
    void ShowProgress();
    void EndRun();
    void ShowRunNotes();
    void ShowPatternHint();
    void AbandonRun();
    bool AcceptsDrop(const QMimeData* mime) const;
    // The Answer boxes show what the last run that wrote them found; once they
    // no longer belong to the file in the path box or to the last run, their
    // text turns grey and their tool tip says whose they are; otherwise the
    // tool tip holds the whole number.
    void MarkAnswers(bool current, const QString& why);
    void MarkAnswersAfterRun();
    void PathChanged();

    TFitterState state_;  // the program-lifetime state of the fitter; the worker's while a run is on
    TBackgroundStart start_;
    TFitEngineState engineBeforeRun_;  // for the other pattern's try after the run
    TPatternHintJob patternHint_;
    QTimer* progressTimer_;
    std::vector<QWidget*> inputs_;  // every control that changes a run's input or outcome
    QPointer<QWidget> focusBeforeRun_;
    QString details_;  // the last run's details, for the view
    int reportLineCount_ = 1;
    bool answersWritten_ = false;  // the last run wrote the Answer boxes
    std::optional<TTableSeries> tableSeries_;  // the table series Start runs on
    QString tablePath_;                        // ... while the path box names this
    bool tableRun_ = false;                    // the run going on is on tableSeries_
    TTableChoice lastTableChoice_;
    void ShowTableFigure();
    QString answersFile_;          // the file of the run that wrote them last
};
