/*
 * Lets the user choose which series of a table to fit. The constructor reads the table once, with
 * the last decimal-comma setting, to fill the x and y boxes with its numeric columns. After that,
 * Reread reads the file again with the current choice whenever a box changes. It keeps the series
 * the run will get in series_ and shows either its first rows or the reader's error in the
 * preview. Fit is enabled only after a read that succeeded, and Choice turns the boxes back into a
 * TTableChoice.
 */
#include "TableDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "NumberText.h"

namespace {

// This is the x box's first item, and Choice reads index 0 as no x column.
const char* const RowNumber = "the row's number";
constexpr int PreviewRows = 12;

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string PreviewText(const TTableSeries& series)
{
    const std::string x = series.XColumn.empty() ? "row" : series.XColumn;
    std::string text = x + "\t" + series.Column + "   (" + std::to_string(series.X.size()) + " rows)\n";
    // At most twelve rows are listed. A y that is NaN shows as "missing", and a longer series ends
    // with "...".
    for (std::size_t i = 0; i < series.X.size() && i < PreviewRows; ++i)
        text += RealToGeneralText(series.X[i], 10) + "\t" +
                (std::isnan(series.Y[i]) ? std::string("missing") : RealToGeneralText(series.Y[i], 10)) + "\n";
    if (series.X.size() > PreviewRows) text += "...\n";
    return text;
}

}  // namespace

TTableDialog::TTableDialog(const std::string& path, const TTableChoice& last, QWidget* parent)
    : QDialog(parent), path_(path)
{
    setWindowTitle("Quelfit: a series of " + ToQt(path));
    TTableOptions options;
    options.DecimalComma = last.DecimalComma;
    const TTable table = ReadTableFile(path, options);  // every numeric column, x the row's number

    XBox = new QComboBox(this);
    YBox = new QComboBox(this);
    XBox->addItem(RowNumber);
    for (const TTableSeries& series : table.Series) {
        XBox->addItem(ToQt(series.Column));
        YBox->addItem(ToQt(series.Column));
    }
    // The last choice where this table has its columns; else a table's usual
    // shape, x in the first column and y in the second.
    const int lastX = XBox->findText(ToQt(last.X)), lastY = YBox->findText(ToQt(last.Y));
    if (lastY >= 0 && (last.X.empty() || lastX >= 0)) {
        XBox->setCurrentIndex(last.X.empty() ? 0 : lastX);
        YBox->setCurrentIndex(lastY);
    } else if (table.Series.size() >= 2) {
        // With no usable last choice and, say, columns t and v: x index 1 is t, because index 0 is
        // the row's number, and y index 1 is v.
        XBox->setCurrentIndex(1);
        YBox->setCurrentIndex(1);
    }
    DecimalCommaBox = new QCheckBox("Decimal commas (3,14 is 3.14)", this);
    DecimalCommaBox->setChecked(table.DecimalComma);
    Preview = new QPlainTextEdit(this);
    Preview->setReadOnly(true);
    Preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* form = new QFormLayout;
    form->addRow("x:", XBox);
    form->addRow("y:", YBox);
    form->addRow(DecimalCommaBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("Fit");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel("The first rows as they will be read:", this));
    layout->addWidget(Preview);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signals are connected only after the start choice is set. Reread therefore runs once,
    // explicitly below, after the preview and the button box already exist.
    connect(XBox, &QComboBox::currentIndexChanged, this, &TTableDialog::Reread);
    connect(YBox, &QComboBox::currentIndexChanged, this, &TTableDialog::Reread);
    connect(DecimalCommaBox, &QCheckBox::toggled, this, &TTableDialog::Reread);
    Reread();
    resize(420, 380);
}

TTableChoice TTableDialog::Choice() const
{
    TTableChoice choice;
    if (XBox->currentIndex() > 0) choice.X = XBox->currentText().toStdString();
    choice.Y = YBox->currentText().toStdString();
    choice.DecimalComma = DecimalCommaBox->isChecked();
    return choice;
}

void TTableDialog::Reread()
{
    const TTableChoice choice = Choice();
    // Cleared first so that Series() returns null whenever this reread does not end with a series.
    series_ = TTableSeries();
    QPushButton* fit = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Y is empty when the table has no numeric column. An x and a y naming the same column are
    // refused as well.
    if (choice.Y.empty() || choice.Y == choice.X) {
        Preview->setPlainText("Choose a y column other than x.");
        fit->setEnabled(false);
        return;
    }
    TTableOptions options;
    options.DecimalComma = choice.DecimalComma;
    if (!choice.X.empty()) options.X = choice.X;
    options.Y = {choice.Y};
    try {
        const TTable table = ReadTableFile(path_, options);
        // Only the chosen y column is asked for, so the reader's first series is the chosen one.
        series_ = table.Series.front();
        Preview->setPlainText(ToQt(PreviewText(series_)));
        fit->setEnabled(true);
    } catch (const ETableError& error) {
        Preview->setPlainText(ToQt(error.what()));
        fit->setEnabled(false);
    }
}
