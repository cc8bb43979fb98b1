#include "Unit1.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "Details.h"
#include "FigureWindow.h"
#include "RunFigure.h"
#include "DialogFolder.h"
#include "Launch.h"
#include "RunControl.h"
#include "StatisticsJson.h"
#include "StatusStrip.h"

namespace {

QFont PixelFont(const QStringList& families, int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The named fonts where installed, else the installed Japanese gothic and serif.
const QStringList FormFamilies = {"ＭＳ Ｐゴシック", "IPAPGothic", "IPAGothic"};
const QStringList PanelFamilies = {"Times New Roman", "Liberation Serif", "IPAPMincho"};
const QStringList MemoFamilies = {"HGSｺﾞｼｯｸM", "IPAGothic", "IPAPGothic"};

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

QString JoinedLines(const std::vector<std::string>& lines)
{
    QStringList joined;
    for (const std::string& line : lines) joined << ToQt(line);
    return joined.join('\n');
}

// The strip below the layout: the progress or the notes hint, and Stop.
constexpr int StripHeight = 26;
// How often the strip shows a running fit's progress; the engine reports more
// often than that on long series.
constexpr int ProgressIntervalMs = 100;
// A run over within this time is shown at once, without greying the window for
// a moment; too short a time for anyone to click or type meanwhile.
constexpr std::chrono::milliseconds QuickRunLimit(50);

// The local file a drag carries when it carries exactly one; else empty.
QString DraggedFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1) return QString();
    return mime->urls().first().toLocalFile();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent)
{
    showErrorBox = [this](const QString& text, const QString& detail) {
        QMessageBox box(QMessageBox::Critical, "Quelfit", text, QMessageBox::Ok, this);
        box.setDetailedText(detail);
        box.exec();
    };
    setWindowTitle(QString("Quelfit Ver") + FitterVersion);
    setFont(PixelFont(FormFamilies, 12));
    CreateControls();
    // The form sizes itself to its contents, and grows by the strip below them.
    const QSize layout(childrenRect().right() + 6, childrenRect().bottom() + 6);
    CreateStatusStrip(layout);
    CreateDetailsWindow();
    setFixedSize(layout.width(), layout.height() + StripHeight);
    move(186, 47);
    setAcceptDrops(true);
}

TForm1::~TForm1()
{
    AbandonRun();
}

void TForm1::CreateControls()
{
    const QFont panel = PixelFont(PanelFamilies, 13);
    auto button = [&](const char* caption, int x, int y, int w, int h) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(x, y, w, h);
        b->setFont(panel);
        return b;
    };
    auto edit = [&](TFitterControl id, const char* text, int x, int y, int w, int h) {
        auto* e = new QLineEdit(text, this);
        e->setGeometry(x, y, w, h);
        e->setFont(panel);
        e->installEventFilter(this);  // a dropped file goes to the path box, whichever box it lands on
        edits[id] = e;
    };
    auto check = [&](TFitterControl id, int x, int y, int w, int h) {
        auto* c = new QCheckBox(this);
        c->setGeometry(x, y, w, h);
        // The style's indicator is larger than the Skip Data boxes (13 x 13)
        // and would lose its right and bottom edges. Draw it inside the box,
        // clear of the "=>" label, which begins on the last box's last column.
        const int indicator = c->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c);
        if (std::min(w, h) < indicator) {
            c->setStyleSheet(QString("QCheckBox { spacing: 0px; } QCheckBox::indicator { width: %1px; height: %1px; }")
                                 .arg(std::min(w, h) - 2));
        }
        checks[id] = c;
    };
    auto label = [&](const char* text, int x, int y, bool maroon = false) {
        auto* l = new QLabel(text, this);
        l->setFont(panel);
        l->move(x, y);
        l->adjustSize();
        if (maroon) l->setStyleSheet("color: #800000");
    };

    Button1 = button("Start", 4, 1, 75, 30);
    Button1->setFont(PixelFont(PanelFamilies, 16, true));
    auto* line = new QRadioButton(this);
    line->setGeometry(84, 0, 19, 19);
    line->setChecked(true);
    auto* hole = new QRadioButton(this);
    hole->setGeometry(84, 16, 19, 19);
    checks[TFitterControl::RadioButton1] = line;
    checks[TFitterControl::RadioButton2] = hole;
    label("Line", 105, 1);
    label("Hole", 104, 18);
    Button3 = button("Clear", 134, 3, 65, 21);
    Button2 = button("Default", 205, 3, 65, 21);

    label("Skip Data", 273, 15, true);
    label("1    2    3    4    n", 329, 1, true);
    const TFitterControl skips[] = {TFitterControl::CheckBox5, TFitterControl::CheckBox6,
                                    TFitterControl::CheckBox7, TFitterControl::CheckBox8,
                                    TFitterControl::CheckBox9};
    label("=>", 409, 14, true);
    for (int i = 0; i < 5; ++i) check(skips[i], 326 + 18 * i, 15, 13, 13);
    edit(TFitterControl::Edit20, "NA", 425, 14, 25, 20);

    label("ReadFile", 2, 33);
    edit(TFitterControl::Edit15, "Read File", 1, 47, 351, 23);
    connect(edits.at(TFitterControl::Edit15), &QLineEdit::textChanged, this, &TForm1::PathChanged);
    Button8 = button(" <<= File Select", 355, 48, 90, 21);

    label("Fixed", 0, 71);
    label("Initial Number", 56, 71);
    label("Answer", 214, 71);
    const char* names[] = {"a", "b", "c", "d"};
    const int nameX[] = {2, 2, 2, 1};
    const int nameY[] = {86, 110, 132, 157};
    const TFitterControl fixes[] = {TFitterControl::CheckBox1, TFitterControl::CheckBox2,
                                    TFitterControl::CheckBox3, TFitterControl::CheckBox4};
    const TFitterControl initials[] = {TFitterControl::Edit1, TFitterControl::Edit2,
                                       TFitterControl::Edit3, TFitterControl::Edit4};
    const TFitterControl answers[] = {TFitterControl::Edit5, TFitterControl::Edit6,
                                      TFitterControl::Edit7, TFitterControl::Edit8};
    const char* initialTexts[] = {"0", "0", "1", "-0.1"};
    QPushButton** copies[] = {&Button4, &Button5, &Button6, &Button7};
    for (int i = 0; i < 4; ++i) {
        const int y = 87 + 24 * i;
        label(names[i], nameX[i], nameY[i]);
        check(fixes[i], 11, y, 17, 18);
        edit(initials[i], initialTexts[i], 32, y, 100, i == 3 ? 21 : 20);
        *copies[i] = button("<<", 139, y + 4, 20, 17);
        edit(answers[i], "NA", 164, y, 100, 20);
    }

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(5, 184, 441, 342);
    Memo1->setFont(PixelFont(MemoFamilies, 15));
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setReadOnly(true);  // a report pane: selectable and copyable, not edited
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo1->viewport()->installEventFilter(this);
    connect(Memo1, &QWidget::customContextMenuRequested, this, &TForm1::ShowReportMenu);

    inputs_ = {Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8};
    for (const auto& [id, box] : edits) inputs_.push_back(box);
    for (const auto& [id, box] : checks) inputs_.push_back(box);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
}

void TForm1::CreateStatusStrip(const QSize& layout)
{
    const int top = layout.height();
    StopButton = new QPushButton("Stop", this);
    StopButton->setFont(PixelFont(PanelFamilies, 13));
    StopButton->setGeometry(386, top + 2, 60, 21);
    StopButton->setEnabled(false);
    StopButton->setToolTip("Stop the running fit (Esc)");
    connect(StopButton, &QPushButton::clicked, this, &TForm1::StopClick);
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &TForm1::StopClick);

    StatusLabel = new QLabel(this);
    StatusLabel->setGeometry(5, top + 3, 376, 19);
    connect(StatusLabel, &QLabel::linkActivated, this, &TForm1::ShowDetails);

    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(ProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, &TForm1::ShowProgress);
}

void TForm1::CreateDetailsWindow()
{
    DetailsWindow = new QWidget(this, Qt::Window);
    DetailsWindow->setWindowTitle("Quelfit Details");
    // Wide enough for the statistics' longest lines, within the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    DetailsWindow->resize(std::min(720, screen.width() * 9 / 10), std::min(440, screen.height() * 8 / 10));
    DetailsText = new QPlainTextEdit(DetailsWindow);
    DetailsText->setReadOnly(true);
    // Fixed pitch, so that the correlation tables line up.
    DetailsText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    DetailsText->setPlaceholderText("The details of a Start run show here once it has ended.");
    auto* layout = new QVBoxLayout(DetailsWindow);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(DetailsText);

    DetailsAction = new QAction("Details...", this);
    DetailsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    DetailsAction->setShortcutContext(Qt::WindowShortcut);
    addAction(DetailsAction);
    connect(DetailsAction, &QAction::triggered, this, &TForm1::ShowDetails);

    LeastSquaresAction = new QAction("Least-squares answer (in Details)", this);
    connect(LeastSquaresAction, &QAction::triggered, this, &TForm1::ShowLeastSquares);
}

std::unique_ptr<QMenu> TForm1::CreateReportMenu()
{
    std::unique_ptr<QMenu> menu(Memo1->createStandardContextMenu());
    menu->addSeparator();
    menu->addAction(DetailsAction);
    menu->addAction(LeastSquaresAction);
    return menu;
}

void TForm1::ShowReportMenu(const QPoint& at)
{
    CreateReportMenu()->exec(Memo1->viewport()->mapToGlobal(at));
}

std::string TForm1::ReadBoxText(TFitterControl box)
{
    return edits.at(box)->text().toStdString();
}

void TForm1::WriteBoxText(TFitterControl box, const std::string& text)
{
    // setText leaves the cursor at the end, and a box narrower than its text
    // would then hide the text's first characters (a minus sign, say).
    QLineEdit* edit = edits.at(box);
    edit->setText(ToQt(text));
    edit->setCursorPosition(0);
    if (box == TFitterControl::Edit5 || box == TFitterControl::Edit6 || box == TFitterControl::Edit7 ||
        box == TFitterControl::Edit8) {
        answersWritten_ = true;
        answersFile_ = edits.at(TFitterControl::Edit15)->text();
        MarkAnswers(true, QString());
    }
}

void TForm1::MarkAnswers(bool current, const QString& why)
{
    for (TFitterControl box : {TFitterControl::Edit5, TFitterControl::Edit6, TFitterControl::Edit7,
                               TFitterControl::Edit8}) {
        QLineEdit* edit = edits.at(box);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, current ? QApplication::palette().color(QPalette::Text)
                                                 : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
        edit->setPalette(palette);
        // The whole number where the box is too narrow for it.
        edit->setToolTip(current ? edit->text() : why);
        edit->setProperty("stale", !current);
    }
}

void TForm1::MarkAnswersAfterRun()
{
    if (answersWritten_ || edits.at(TFitterControl::Edit5)->text() == "NA") return;
    MarkAnswers(false, "From the run on " + answersFile_ +
                           "; the last Start did not write the Answer boxes (see Details).");
}

void TForm1::PathChanged()
{
    if (edits.at(TFitterControl::Edit5)->text() == "NA" || start_.Running()) return;
    if (edits.at(TFitterControl::Edit15)->text() == answersFile_) return;
    MarkAnswers(false, "From the run on " + answersFile_ + ", not the file in the path box.");
}

bool TForm1::IsBoxChecked(TFitterControl box)
{
    return checks.at(box)->isChecked();
}

void TForm1::AppendReportLine(const std::string& text)
{
    // A document cannot tell no lines from one empty line, so the form counts
    // them: the pane starts with one empty line, and an appended empty line
    // must show as a line of its own.
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (reportLineCount_ > 0) cursor.insertBlock();
    cursor.insertText(ToQt(text));
    ++reportLineCount_;
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TForm1::ClearReport()
{
    Memo1->clear();
    reportLineCount_ = 0;
}

void TForm1::SetStartCaption(const std::string& text)
{
    Button1->setText(ToQt(text));
}

void TForm1::ShowConversionError(const std::string& text, TNumberKind kind, const std::string& detail)
{
    showErrorBox(ToQt(ConversionErrorText(text, kind)), ToQt(detail));
}

void TForm1::ShowErrorMessage(const std::string& text, const std::string& detail)
{
    showErrorBox(ToQt(text), ToQt(detail));
}

void TForm1::Button1Click()
{
    if (start_.Running()) return;
    patternHint_.Stop();
    engineBeforeRun_ = state_.Engine;
    answersWritten_ = false;
    SetStartCaption("Running...");
    tableRun_ = tableSeries_ && edits.at(TFitterControl::Edit15)->text() == tablePath_;
    TBackgroundStart::TStart start;
    if (tableRun_) {
        const TTableSeries series = *tableSeries_;
        start = [series](TFitterWindow& window, TFitterState& state, TFitObserver* observer) {
            return StartOnTableSeries(window, state, series, observer);
        };
    }
    // Where a core is free, the other pattern is tried beside the run.
    TBackgroundStart::TSearchBegins searchBegins;
    if (!tableRun_ && std::thread::hardware_concurrency() > 1)
        searchBegins = [this](const TMeasurementSeries& series, const TFitInput& input, const TFitEngineState& engine) {
            patternHint_.BeginAlongside(series, input, engine);
        };
    start_.Begin(
        *this, state_, [this] { QMetaObject::invokeMethod(this, &TForm1::EndRun, Qt::QueuedConnection); }, start,
        searchBegins);
    if (start_.WaitUntilEnded(QuickRunLimit)) {
        EndRun();
        return;
    }
    // The run took the boxes as they stood; nothing may change them, nor queue
    // a click that would act on the outcome, until it has been shown.
    focusBeforeRun_ = focusWidget();
    SetInputsEnabled(false);
    StopButton->setEnabled(true);
    StopButton->setFocus();
    StatusLabel->setTextFormat(Qt::PlainText);
    ShowProgress();
    progressTimer_->start();
}

void TForm1::StopClick()
{
    if (!start_.Running()) return;
    start_.RequestStop();
    StopButton->setEnabled(false);
}

void TForm1::ShowProgress()
{
    StatusLabel->setText(ToQt(ProgressText(start_.LatestProgress(), start_.ElapsedMs())));
}

void TForm1::EndRun()
{
    // The notice of a run already shown (at once, or abandoned by a close) may
    // come while the next one is going on.
    if (!start_.Ended()) return;
    const std::unique_ptr<TRecordingFitterWindow> run = start_.Collect();
    progressTimer_->stop();
    StopButton->setEnabled(false);
    ShowRunNotes();
    run->Replay(*this);
    MarkAnswersAfterRun();
    const TRunResult& last = state_.LastRun;
    if (tableRun_) {
        if (last.ReachedEnd) {
            ShowDetails();
            ShowTableFigure();
        }
    } else if (last.ReachedEnd && last.Fit && last.Fit->Model != TModelStatus::Stopped) {
        const auto show = [this] { QMetaObject::invokeMethod(this, &TForm1::ShowPatternHint, Qt::QueuedConnection); };
        if (patternHint_.BegunAlongside())
            patternHint_.Finish(*last.Fit, show);
        else
            patternHint_.Begin(state_.Series, *last.Fit, engineBeforeRun_, show);
    } else {
        patternHint_.Stop();  // a try beside a run that came to nothing
    }
    SetInputsEnabled(true);
    if (focusBeforeRun_) focusBeforeRun_->setFocus();
    focusBeforeRun_.clear();
    emit RunFinished();
}

void TForm1::ShowRunNotes()
{
    // The view is filled when it is opened; an open one follows every run.
    details_ = JoinedLines(DetailsLines(state_.LastRun));
    if (DetailsWindow->isVisible()) DetailsText->setPlainText(details_);
    const QString hint = ToQt(NotesHint(state_.LastRun));
    // A hint wider than the strip is shortened by an ellipsis before the link
    // text, which always shows; the whole of it shows as the strip's tool tip
    // and in the details.
    const QString link = ToQt(DetailsLinkText);
    QString shown = hint;
    if (hint.endsWith(link)) {
        const QFontMetrics metrics = StatusLabel->fontMetrics();
        const int room = StatusLabel->width() - metrics.horizontalAdvance(link);
        shown = metrics.elidedText(hint.left(hint.size() - link.size()), Qt::ElideRight, std::max(room, 0)) + link;
    }
    StatusLabel->setTextFormat(Qt::RichText);
    StatusLabel->setText(hint.isEmpty() ? QString() : "<a href=\"details\">" + shown.toHtmlEscaped() + "</a>");
    StatusLabel->setToolTip(shown == hint ? QString() : hint);
}

// The other pattern's try has ended with a sentence for the last run.
void TForm1::ShowPatternHint()
{
    if (start_.Running()) return;
    const std::optional<std::string> hint = patternHint_.Take();
    if (!hint) return;
    state_.LastRun.PatternHint = *hint;
    ShowRunNotes();
}

void TForm1::ShowDetails()
{
    if (DetailsText->toPlainText() != details_) DetailsText->setPlainText(details_);
    DetailsWindow->show();
    DetailsWindow->raise();
    DetailsWindow->activateWindow();
}

void TForm1::ShowLeastSquares()
{
    ShowDetails();
    DetailsText->moveCursor(QTextCursor::Start);
    if (DetailsText->find(LeastSquaresHeading)) {
        // The heading at the top of the view, not just somewhere in it.
        DetailsText->verticalScrollBar()->setValue(DetailsText->verticalScrollBar()->maximum());
        DetailsText->ensureCursorVisible();
    }
}

void TForm1::SetInputsEnabled(bool enabled)
{
    for (QWidget* input : inputs_) input->setEnabled(enabled);
}

// What a stopped run did is of no use to a window that is going away.
void TForm1::AbandonRun()
{
    if (!start_.Running()) return;
    start_.RequestStop();
    start_.Collect();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    AbandonRun();  // before the hint's stop: the run may begin a try beside it
    patternHint_.Stop();
    DetailsWindow->close();
    QWidget::closeEvent(event);
}

void TForm1::SetMeasurementPath(const QString& path)
{
    if (HasTableName(path.toStdString())) {
        OpenTable(path);
        return;
    }
    edits.at(TFitterControl::Edit15)->setText(path);
}

void TForm1::OpenTable(const QString& path)
{
    try {
        TTableDialog dialog(path.toStdString(), lastTableChoice_, this);
        if (dialog.exec() != QDialog::Accepted || !dialog.Series()) return;
        lastTableChoice_ = dialog.Choice();
        UseTableSeries(path, *dialog.Series());
    } catch (const ETableError& error) {
        showErrorBox(ToQt(error.what()), QString());
    }
}

void TForm1::UseTableSeries(const QString& path, const TTableSeries& series)
{
    tableSeries_ = series;
    tablePath_ = path;
    edits.at(TFitterControl::Edit15)->setText(path);
    Button1Click();
}

void TForm1::ShowTableFigure()
{
    if (!tableSeries_) return;
    const TTableSeries& series = *tableSeries_;
    TFigureSeriesData data{series.X, series.Y, series.XColumn, series.Column};
    std::string why;
    const std::string name = tablePath_.toStdString() + ":" + series.Column;
    const std::optional<TFitFigureInput> input = FigureInputOf(state_.LastRun, name, data, "", "", false, why);
    if (!input) return;
    try {
        const TFigureData figure = FitFigureData(*input);
        if (FigureWindow) FigureWindow->close();
        auto* window = new TFigureWindow(figure, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowFlag(Qt::Window);
        window->show();
        FigureWindow = window;
    } catch (const EFigureError& error) {
        details_ += "\nNo figure: " + ToQt(error.what());
    }
}

bool TForm1::AcceptsDrop(const QMimeData* mime) const
{
    return !start_.Running() && !DraggedFile(mime).isEmpty();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (AcceptsDrop(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (!AcceptsDrop(event->mimeData())) return;
    SetMeasurementPath(DraggedFile(event->mimeData()));
    event->acceptProposedAction();
}

// The boxes and the report pane take text drops of their own; a dragged file
// is the form's, wherever it is dropped.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DraggedFile(drag->mimeData()).isEmpty()) break;
        if (AcceptsDrop(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (DraggedFile(drop->mimeData()).isEmpty()) break;
        dropEvent(drop);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::Button2Click()
{
    ::Button2Click(*this);
}

void TForm1::Button3Click()
{
    ::Button3Click(*this);
}

void TForm1::Button4Click()
{
    CopyAnswerClick(*this, 0);
}

void TForm1::Button5Click()
{
    CopyAnswerClick(*this, 1);
}

void TForm1::Button6Click()
{
    CopyAnswerClick(*this, 2);
}

void TForm1::Button7Click()
{
    CopyAnswerClick(*this, 3);
}

void TForm1::Button8Click()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), ToQt(DialogFolder(ReadBoxText(TFitterControl::Edit15))),
        "Measurement files (*.txt);;Tables (*.csv *.tsv);;All files (*)");
    if (!path.isEmpty()) SetMeasurementPath(path);
}
