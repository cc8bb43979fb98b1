/*
 * Builds the Qt viewer form and serves as the TViewerWindow the toolkit-free handlers draw and
 * report through. Each canvas operation paints into the form's image, started as the client area
 * with Shape1, and then requests a repaint; paintEvent copies that image to the screen, so a plot
 * persists across repaints. Clicks and file drops go to the free handlers of the same names, and a
 * context menu over the plot frame opens a figure window.
 */
#include "Unit1.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>

#include "FigureWindow.h"
#include "ViewerHandlers.h"

namespace {

// The named font where installed, else the installed Japanese gothic.
const QStringList FormFamilies = {"ＭＳ Ｐゴシック", "IPAPGothic", "IPAGothic"};

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

// The path of the first local file a drag carries, or nothing.
QString DraggedFilePath(const QMimeData* mime)
{
    // The isEmpty check comes first because first() needs a non-empty list; a non-local URL also
    // gives an empty path, which both drag events treat as no file.
    if (mime == nullptr || !mime->hasUrls() || mime->urls().isEmpty()) return {};
    const QUrl url = mime->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

// canvas_ draws into image_, made at the widget's device pixel ratio, and its callback asks for a
// repaint after each operation.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      image_(NewFormImage(devicePixelRatioF())),
      canvas_(image_, [this] { update(); })
{
    // Conversion errors, other errors and a failed figure load all reach the user through
    // showErrorBox.
    showErrorBox = [this](const QString& text) { QMessageBox::critical(this, "Quelplot41", text); };
    setWindowTitle("Quelplot41.exe");
    QFont font;
    font.setFamilies(FormFamilies);
    font.setPixelSize(12);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(clBtnFace));
    setPalette(palette);
    CreateControls();
    // The form keeps its size; on a screen too small for it at its place it
    // moves up and left as far as it has to.
    const QPoint place(135 + WindowFrameAllowance.left(), 199 + WindowFrameAllowance.top());
    PlaceNewWindow(*this, FitToScreen(QRect(place, FormClientSize), FormClientSize,
                                      AvailableScreenArea(nullptr)));
    setAcceptDrops(true);
    PlotMenu = new QMenu(this);
    FigureAction = PlotMenu->addAction("Figure…", this, &TForm1::OpenFigure);
}

void TForm1::CreateControls()
{
    auto button = [this](const char* caption, int x, int y, int w, int h) {
        auto* b = new QPushButton(caption, this);
        b->setGeometry(x, y, w, h);
        return b;
    };
    // Labels size themselves to their text, as the installed fonts run wider
    // than the designed ones.
    auto label = [](const char* text, QWidget* parent, int x, int y) {
        auto* l = new QLabel(text, parent);
        l->move(x, y);
        l->adjustSize();
        return l;
    };

    Label3 = label("Mag.", this, 456, 48);
    Button1 = button("Graph", 426, 12, 109, 25);
    Memo1 = new QPlainTextEdit("Memo1", this);
    Memo1->setGeometry(6, 324, 415, 73);
    Memo1->setReadOnly(true);  // a report pane: selectable and copyable, not edited
    // The edit boxes start with the same texts as TMemoryViewerWindow: 1.0 for Mag. and
    // TESTout.tmp for the file.
    Edit3 = new QLineEdit("TESTout.tmp", this);
    Edit3->setGeometry(426, 207, 109, 20);
    Button2 = button("Read", 426, 173, 109, 21);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(426, 66, 109, 43);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Label1 = label("i/(n+1)", Panel1, 24, 6);
    Label2 = label("(i-0.3)/(n+0.4)", Panel1, 24, 24);
    // Too narrow for their captions; the labels beside them say what they mean.
    RadioButton1 = new QRadioButton(Panel1);
    RadioButton1->setGeometry(6, 6, 13, 13);
    RadioButton2 = new QRadioButton(Panel1);
    RadioButton2->setGeometry(6, 24, 13, 13);
    // RadioButton2 starts checked, so (i-0.3)/(n+0.4) is the default plotting position; both
    // buttons share Panel1, so checking one clears the other.
    RadioButton2->setChecked(true);

    Button4 = button("Distribution Check", 426, 114, 109, 25);
    Edit1 = new QLineEdit("1.0", this);
    Edit1->setGeometry(484, 41, 49, 20);

    setTabOrder(Button1, Memo1);
    setTabOrder(Memo1, Edit3);
    setTabOrder(Edit3, Button2);
    setTabOrder(Button2, RadioButton1);
    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, Button4);
    setTabOrder(Button4, Edit1);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

std::string TForm1::ReadBoxText(TViewerControl box)
{
    // Only Edit1 and Edit3 hold text; any other control reads Edit3.
    return (box == TViewerControl::Edit1 ? Edit1 : Edit3)->text().toStdString();
}

void TForm1::WriteBoxText(TViewerControl box, const std::string& text)
{
    (box == TViewerControl::Edit1 ? Edit1 : Edit3)->setText(ToQt(text));
}

bool TForm1::IsBoxChecked(TViewerControl box)
{
    // Only RadioButton1 reports a checked state; any other control gives false, as in
    // TMemoryViewerWindow.
    return box == TViewerControl::RadioButton1 && RadioButton1->isChecked();
}

void TForm1::AppendReportLine(const std::string& text)
{
    // A document cannot tell no lines from one empty line, so the form counts
    // them: an appended empty line must show as a line of its own.
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::End);
    // Once a line has been appended, each later line gets a block break first, so after an
    // appended empty line the next text still lands on a line of its own.
    if (reportLineCount_ > 0) cursor.insertBlock();
    cursor.insertText(ToQt(text));
    ++reportLineCount_;
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TForm1::SetButtonCaption(const std::string& text)
{
    Button1->setText(ToQt(text));
}

std::optional<std::string> TForm1::ChooseFileName(const std::string& folder)
{
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(folder),
                                                      "Curve files (*.tmp);;All files (*)");
    // Cancelling gives an empty path, which becomes nothing, so Edit3 keeps its text.
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

TPlotCanvas& TForm1::Canvas()
{
    return canvas_;
}

void TForm1::ShowConversionError(const std::string& text, TNumberKind kind)
{
    showErrorBox(ToQt(ConversionErrorText(text, kind)));
}

void TForm1::ShowErrorMessage(const std::string& text)
{
    showErrorBox(ToQt(text));
}

void TForm1::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, image_);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a right-click inside Shape1's rectangle, in client coordinates, opens the menu.
    if (Shape1Rect.contains(event->pos())) PlotMenu->popup(event->globalPos());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is accepted only when it carries a local file; otherwise no drop follows.
    if (!DraggedFilePath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = DraggedFilePath(event->mimeData());
    if (path.isEmpty()) return;
    ::FileDropped(*this, path.toStdString());
    event->acceptProposedAction();
}

void TForm1::OpenFigure()
{
    // Any std::exception from loading the file or building the window ends the action in an error
    // box, and the form stays open.
    try {
        const TFigureData data = LoadFigureData(ReadBoxText(TViewerControl::Edit3),
                                                IsBoxChecked(TViewerControl::RadioButton1));
        // The figure window is parented to the form, so Qt deletes it with the form; nothing here
        // keeps the pointer.
        auto* window = new TFigureWindow(data, this);
        window->show();
    } catch (const std::exception& error) {
        showErrorBox(ToQt(error.what()));
    }
}

// The result is dropped; the handler boundary has already shown any error.
void TForm1::Button1Click()
{
    ::Button1Click(*this);
}

void TForm1::Button2Click()
{
    ::Button2Click(*this);
}

void TForm1::Button4Click()
{
    ::Button4Click(*this);
}
