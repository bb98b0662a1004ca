/*
 * Shows a field comparison as a read-only four-column table, with a filter box and an
 * only-differences check box above it. SetComparison rebuilds every row, stores each row's state
 * on its label item under StateRole, and then calls ApplyFilter, which the check box and the
 * filter box also trigger. ApplyFilter reads that stored state back and hides the rows that fail.
 * When no row is left, the table is hidden and a centred label takes its place. TCompareDialog
 * wraps the view with a Close button, and ShowComparison fills one and runs it modally.
 */
#include "dialogs/CompareView.h"

#include "platform/Platform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString NotShown = QStringLiteral("(not shown)");

// A row that differs is tinted, in a see-through amber that leaves the
// theme's own text colour readable on light and dark backgrounds alike.
const QColor DifferenceTint(255, 160, 0, 80);

// A tooltip that shows `text` as it is: Qt takes a tooltip that looks like
// markup ("<b>...") as rich text, so the text goes escaped into one
// paragraph that keeps its spaces.
QString PlainToolTip(const QString& text)
{
    // An empty text stays empty, so the cell gets no tooltip; otherwise "<b>x" becomes
    // "&lt;b&gt;x" inside the paragraph.
    if (text.isEmpty())
        return text;
    return "<p style=\"white-space:pre-wrap\">" + text.toHtmlEscaped() + "</p>";
}

QTableWidgetItem* ValueItem(const TCompareRow& row, bool present, const std::string& value)
{
    // A side without the field gets an empty light-grey cell, a masked row shows the placeholder
    // in grey, and a present, unmasked value on a row that differs gets the amber tint. The order
    // of the tests decides which case wins.
    auto* item = new QTableWidgetItem(!present ? QString() : row.Masked ? NotShown : ShownText(value));
    item->setToolTip(PlainToolTip(item->text()));  // a long value is cut short in its cell
    if (!present)
        item->setBackground(QColor(0xE8, 0xE8, 0xE8));
    else if (row.Masked)
        item->setForeground(Qt::gray);
    else if (row.State != TCompareState::Same)
        item->setBackground(DifferenceTint);
    return item;
}

} // namespace

TCompareView::TCompareView(QWidget* parent) : QWidget(parent)
{
    FilterBox = new QLineEdit(this);
    FilterBox->setPlaceholderText("Filter");
    FilterBox->setClearButtonEnabled(true);
    OnlyDifferences = new QCheckBox("Only differences", this);

    Table = new QTableWidget(0, 4, this);
    Table->setHorizontalHeaderLabels({"Label", "Name", "Left", "Right"});
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    // The two value columns share what the label and name leave.
    Table->setTextElideMode(Qt::ElideRight);
    // Label and Name are sized to their contents after each fill, so these two stretching columns
    // split whatever width remains.
    Table->horizontalHeader()->setSectionResizeMode(LeftColumn, QHeaderView::Stretch);
    Table->horizontalHeader()->setSectionResizeMode(RightColumn, QHeaderView::Stretch);
    Summary = new QLabel(this);
    NoneShown = new QLabel(this);
    NoneShown->setAlignment(Qt::AlignCenter);
    // The table and this label both get stretch 1 in the layout, and after the first ApplyFilter
    // exactly one of them is visible.
    NoneShown->hide();

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel("Filter:", this));
    filterRow->addWidget(FilterBox, 1);
    filterRow->addWidget(OnlyDifferences);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Summary);
    layout->addLayout(filterRow);
    layout->addWidget(Table, 1);
    layout->addWidget(NoneShown, 1);

    connect(FilterBox, &QLineEdit::textChanged, this, &TCompareView::ApplyFilter);
    connect(OnlyDifferences, &QCheckBox::toggled, this, &TCompareView::ApplyFilter);
}

void TCompareView::SetSideTitles(const QString& left, const QString& right)
{
    Table->setHorizontalHeaderItem(LeftColumn, new QTableWidgetItem(left));
    Table->setHorizontalHeaderItem(RightColumn, new QTableWidgetItem(right));
}

void TCompareView::SetComparison(const TFieldComparison& comparison)
{
    // Updates are off while the rows are rebuilt, so the table repaints once; clearContents drops
    // the old items before setRowCount sizes the table to the new rows.
    Table->setUpdatesEnabled(false);
    Table->clearContents();
    Table->setRowCount(static_cast<int>(comparison.Rows.size()));
    int index = 0;
    int differences = 0;
    for (const auto& row : comparison.Rows) {
        const QString name = ShownText(row.Name);
        // The state stored here is what ApplyFilter reads back to hide rows that are the same.
        auto* label = new QTableWidgetItem(row.Caption.empty() ? name : ShownText(row.Caption));
        label->setData(StateRole, static_cast<int>(row.State));
        if (row.State != TCompareState::Same) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            label->setBackground(DifferenceTint);
            ++differences;
        }
        Table->setItem(index, LabelColumn, label);
        Table->setItem(index, NameColumn, new QTableWidgetItem(name));
        Table->setItem(index, LeftColumn, ValueItem(row, row.LeftIndex != TCompareRow::NoIndex, row.Left));
        Table->setItem(index, RightColumn, ValueItem(row, row.RightIndex != TCompareRow::NoIndex, row.Right));
        ++index;
    }
    Table->resizeColumnToContents(LabelColumn);
    Table->resizeColumnToContents(NameColumn);
    // For example, 3 differing rows out of 40 give "3 of 40 settings differ", and none give "No
    // differences in 40 settings".
    Summary->setText(differences == 0 ? QString("No differences in %1 settings").arg(comparison.Rows.size())
                                      : QString("%1 of %2 settings differ").arg(differences).arg(comparison.Rows.size()));
    // Running the filter here keeps whatever the filter box and the check box already hold in
    // force for the new rows.
    ApplyFilter();
    Table->setUpdatesEnabled(true);
}

int TCompareView::ShownRows() const
{
    int shown = 0;
    for (int row = 0; row < Table->rowCount(); ++row)
        shown += Table->isRowHidden(row) ? 0 : 1;
    return shown;
}

void TCompareView::ApplyFilter()
{
    // Surrounding spaces are trimmed, so a filter of spaces alone shows every row.
    const QString filter = FilterBox->text().trimmed();
    const bool onlyDifferences = OnlyDifferences->isChecked();
    for (int row = 0; row < Table->rowCount(); ++row) {
        const auto state = static_cast<TCompareState>(Table->item(row, LabelColumn)->data(StateRole).toInt());
        bool shown = !onlyDifferences || state != TCompareState::Same;
        if (shown && !filter.isEmpty()) {
            shown = false;
            // A row passes when any of its four cells contains the filter, ignoring case, and this
            // includes the "(not shown)" placeholder; with filter "port", a row named "Local_Port"
            // stays.
            for (int column = LabelColumn; column <= RightColumn && !shown; ++column)
                shown = Table->item(row, column)->text().contains(filter, Qt::CaseInsensitive);
        }
        Table->setRowHidden(row, !shown);
    }
    // Where nothing is left to show, a word says why instead of an empty table.
    const bool none = ShownRows() == 0;
    // Whenever a filter is typed, the text blames the filter; "No differences" appears only when
    // the check box alone has emptied the table.
    NoneShown->setText(onlyDifferences && filter.isEmpty() ? "No differences" : "No setting matches the filter");
    NoneShown->setVisible(none);
    Table->setVisible(!none);
}

TCompareDialog::TCompareDialog(QWidget* parent) : QDialog(parent)
{
    View = new TCompareView(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(View, 1);
    layout->addWidget(buttons);
    resize(720, 480);
}

void ShowComparison(QWidget* parent, const std::string& title, const std::string& leftTitle,
                    const std::string& rightTitle, const TFieldComparison& comparison, bool onlyDifferences)
{
    // The dialog lives on the stack and exec blocks until Close, so the comparison is needed only
    // for the length of this call.
    TCompareDialog dialog(parent);
    dialog.setWindowTitle(ShownText(title));
    dialog.View->SetSideTitles(ShownText(leftTitle), ShownText(rightTitle));
    dialog.View->SetComparison(comparison);
    // Checking the box fires toggled, which re-runs ApplyFilter on the new rows; when the box
    // already holds that state no signal fires, and the filter pass inside SetComparison stands.
    dialog.View->OnlyDifferences->setChecked(onlyDifferences);
    dialog.exec();
}
