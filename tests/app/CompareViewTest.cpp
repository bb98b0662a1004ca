// The comparison view as the user sees it: the rows, masked values, the
// filter box and "Only differences".
#include "dialogs/CompareView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The shown rows as "label|name|left|right".
QStringList ShownRows(const TCompareView& view)
{
    QStringList rows;
    for (int row = 0; row < view.Table->rowCount(); ++row) {
        if (view.Table->isRowHidden(row))
            continue;
        QStringList cells;
        for (int column = 0; column < 4; ++column)
            cells << view.Table->item(row, column)->text();
        rows << cells.join('|');
    }
    return rows;
}

TEST(CompareView, RowsFilterAndOnlyDifferences)
{
    TSipuraValues adapter, entry;
    adapter.Add("1").Value = "yes";
    adapter.Add("2").Value = "5060";
    adapter.Add("P3").Value = "*************";
    adapter.Add("4").Value = "caf\xE9";              // a Latin-1 byte
    adapter.Add("5").Value = "caf\xC3\xA9";          // UTF-8
    adapter.Add("6").Value = "new";
    entry.Add("1").Value = "yes";
    entry.Add("2").Value = "5061";
    entry.Add("P3").Value = "secret";
    entry.Add("4").Value = "caf\xE9";
    entry.Add("5").Value = "caf\xC3\xA9";
    entry.Add("7").Value = "old";
    auto comparison = CompareFields(adapter, entry, {"P3"});
    comparison.Rows[0].Caption = "Enable Web Server";
    comparison.Rows[1].Caption = "SIP Port";
    comparison.Rows[2].Caption = "Password";

    TCompareView view;
    view.SetSideTitles("Adapter now", "Entry");
    view.SetComparison(comparison);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    EXPECT_EQ(view.Table->horizontalHeaderItem(TCompareView::LeftColumn)->text(), "Adapter now");
    EXPECT_EQ(view.Table->horizontalHeaderItem(TCompareView::RightColumn)->text(), "Entry");
    const QString e = QString(QChar(0xE9));
    EXPECT_EQ(ShownRows(view), (QStringList{
        "Enable Web Server|1|yes|yes", "SIP Port|2|5060|5061", "Password|P3|(not shown)|(not shown)",
        "4|4|caf" + e + "|caf" + e, "5|5|caf" + e + "|caf" + e, "6|6|new|", "7|7||old"}));
    EXPECT_EQ(view.ShownRows(), 7);

    // The filter matches label, name or either value, letter case ignored.
    QTest::keyClicks(view.FilterBox, "sip");
    EXPECT_EQ(ShownRows(view), QStringList{"SIP Port|2|5060|5061"});
    view.FilterBox->setText("OLD");
    EXPECT_EQ(ShownRows(view), QStringList{"7|7||old"});
    view.FilterBox->setText("p3");
    EXPECT_EQ(view.ShownRows(), 1);
    view.FilterBox->setText("secret");  // a masked value is never searched
    EXPECT_EQ(view.ShownRows(), 0);

    view.FilterBox->clear();
    QTest::mouseClick(view.OnlyDifferences, Qt::LeftButton, {}, QPoint(4, view.OnlyDifferences->height() / 2));
    ASSERT_TRUE(view.OnlyDifferences->isChecked());
    EXPECT_EQ(ShownRows(view), (QStringList{"SIP Port|2|5060|5061", "6|6|new|", "7|7||old"}));
    view.FilterBox->setText("new");
    EXPECT_EQ(ShownRows(view), QStringList{"6|6|new|"});

    // A new comparison replaces the rows and keeps the filter.
    view.SetComparison(CompareFields(entry, entry));
    EXPECT_EQ(view.Table->rowCount(), 6);
    EXPECT_EQ(view.ShownRows(), 0);
    view.OnlyDifferences->setChecked(false);
    view.FilterBox->clear();
    EXPECT_EQ(view.ShownRows(), 6);
}

// The text a tooltip shows, read as Qt reads it.
QString ShownToolTip(const QString& tip)
{
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    return shown.toPlainText();
}

// A value that looks like markup is shown as it is, in its cell and its
// tooltip alike.
TEST(CompareView, ToolTipsShowValuesAsPlainText)
{
    TSipuraValues adapter, entry;
    adapter.Add("1").Value = "<b>bold</b> &amp;  <i>x";
    entry.Add("1").Value = "plain";
    TCompareView view;
    view.SetComparison(CompareFields(adapter, entry, {}));
    const QTableWidgetItem* left = view.Table->item(0, TCompareView::LeftColumn);
    const QTableWidgetItem* right = view.Table->item(0, TCompareView::RightColumn);
    EXPECT_EQ(left->text(), "<b>bold</b> &amp;  <i>x");
    EXPECT_EQ(ShownToolTip(left->toolTip()), "<b>bold</b> &amp;  <i>x");
    EXPECT_EQ(ShownToolTip(right->toolTip()), "plain");
}

TEST(CompareView, DialogHoldsTheView)
{
    TCompareDialog dialog;
    dialog.View->SetComparison(CompareFields(TSipuraValues(), TSipuraValues()));
    EXPECT_EQ(dialog.View->ShownRows(), 0);
    EXPECT_EQ(dialog.View->Table->columnCount(), 4);
}

} // namespace
