// Which series of a table the window fits: the x column (or the row's
// number), the y column and decimal commas, with the first rows shown as they
// will be read. Lays out and reads the choice; the table is read by the run's
// own reader.
#pragma once

#include <string>

#include <QDialog>

#include "Table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;

// The choice a dialog ended with, and the one it starts from.
struct TTableChoice {
    std::string X;  // empty: the row's number
    std::string Y;
    bool DecimalComma = false;
};

class TTableDialog : public QDialog {
    Q_OBJECT

public:
    // Reads the table at `path`; the choice starts at `last` where the table
    // has those columns. Throws ETableError when the table cannot be read.
    TTableDialog(const std::string& path, const TTableChoice& last, QWidget* parent = nullptr);

    TTableChoice Choice() const;
    // The chosen series as the run will get it; empty when it cannot be read
    // (the preview says why).
    const TTableSeries* Series() const { return series_.Column.empty() ? nullptr : &series_; }

    QComboBox* XBox;
    QComboBox* YBox;
    QCheckBox* DecimalCommaBox;
    QPlainTextEdit* Preview;

private:
    void Reread();

    std::string path_;
    TTableSeries series_;
};
