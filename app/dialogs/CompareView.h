// Two configurations side by side, setting by setting: a table of label,
// name and the two values, a filter box and "Only differences". Used
// wherever the tool shows what differs between an entry and the adapter,
// two entries, or an entry and one of its versions.
#pragma once

#include "compare/FieldComparison.h"

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class TCompareView : public QWidget {
    Q_OBJECT
public:
    enum Column { LabelColumn, NameColumn, LeftColumn, RightColumn };
    // The row's TCompareState as an int, on each row's label item.
    static constexpr int StateRole = Qt::UserRole;

    explicit TCompareView(QWidget* parent = nullptr);

    // Titles of the two value columns, say "Adapter now" and "Entry".
    void SetSideTitles(const QString& left, const QString& right);
    // Shows the rows of `comparison`: the caption as label (the name where
    // the row has none), masked values as "(not shown)", a side that lacks
    // the field as an empty grey cell.
    void SetComparison(const TFieldComparison& comparison);
    // Rows that pass the filter box and "Only differences".
    int ShownRows() const;

    QLineEdit* FilterBox;
    QCheckBox* OnlyDifferences;
    QTableWidget* Table;
    QLabel* Summary;     // above the table: how many settings differ
    QLabel* NoneShown;   // in place of the table when the filter leaves no row

private:
    void ApplyFilter();
};

// A modal window holding a comparison and a Close button.
class TCompareDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCompareDialog(QWidget* parent = nullptr);

    TCompareView* View;
};

// Shows `comparison` in a modal compare dialog titled `title`, its value
// columns titled `leftTitle` and `rightTitle`; with `onlyDifferences`, only
// the rows that differ at first.
void ShowComparison(QWidget* parent, const std::string& title, const std::string& leftTitle,
                    const std::string& rightTitle, const TFieldComparison& comparison, bool onlyDifferences = false);

