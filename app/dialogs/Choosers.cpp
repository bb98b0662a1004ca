/*
 * Puts up the windowing layer's two choosers, each a blocking call that returns once the user
 * picks or dismisses. While a test answerer is stored in one of the file-wide std::function
 * values, it answers in place of the user and no widget is built. The list dialog collects its
 * answer in a local that the button lambdas write by reference, and it reads the chosen row only
 * after exec returns.
 */
#include "dialogs/Choosers.h"

#include "platform/Platform.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Empty until SetMenuAnswerer or SetListAnswerer stores a function; storing an empty one brings
// back the real menu or dialog.
TMenuAnswerer MenuAnswerer;
TListAnswerer ListAnswerer;

QString ToQt(const std::string& text)
{
    // The length comes from the string rather than a terminating zero, so every byte of it is
    // converted.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int ShowPopupMenu(const std::vector<std::string>& items, const QPoint& globalPos)
{
    TArrowCursor arrow;
    if (MenuAnswerer)
        return MenuAnswerer(items);

    QMenu menu;
    std::vector<QAction*> actions;
    for (const auto& item : items)
        actions.push_back(menu.addAction(ToQt(item)));
    // exec returns null when the menu is dismissed, which matches no action and falls through to
    // -1; otherwise the index is found by comparing against the actions in item order.
    const QAction* chosen = menu.exec(globalPos);
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen)
            return static_cast<int>(i);
    return -1;
}

TListAnswer ShowListDialog(const TListRequest& request)
{
    TArrowCursor arrow;
    if (ListAnswerer)
        return ListAnswerer(request);

    QDialog dialog;
    dialog.setWindowTitle(ToQt(request.Title));
    auto* layout = new QVBoxLayout(&dialog);
    if (!request.Text.empty()) {
        auto* text = new QLabel(ToQt(request.Text));
        text->setTextFormat(Qt::PlainText);  // the texts hold entry names
        layout->addWidget(text);
    }

    auto* list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    QStringList titles;
    for (const auto& column : request.Columns)
        titles << ToQt(column);
    list->setHeaderLabels(titles);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(request.Rows.size()));
    for (const auto& cells : request.Rows) {
        QStringList texts;
        for (const auto& cell : cells)
            texts << ToQt(cell);
        rows << new QTreeWidgetItem(texts);
    }
    list->addTopLevelItems(rows);
    for (int column = 0; column < list->columnCount(); ++column)
        list->resizeColumnToContents(column);
    layout->addWidget(list, 1);

    TListAnswer answer;
    auto* buttons = new QDialogButtonBox(&dialog);
    std::vector<QPushButton*> actions;
    for (std::size_t i = 0; i < request.Actions.size(); ++i) {
        QPushButton* button = buttons->addButton(ToQt(request.Actions[i]), QDialogButtonBox::ActionRole);
        // Only the first action is the default, so Enter runs it; with autoDefault off, a focused
        // button does not take over that role.
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        // The lambda holds answer and dialog by reference, which stays valid because exec below
        // blocks until the dialog closes; Row is filled in only after exec.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&, i] {
            answer.Action = static_cast<int>(i);
            dialog.accept();
        });
        actions.push_back(button);
    }
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setText("Close");
    close->setAutoDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // The actions need a row to act on.
    const auto enable = [&] {
        for (QPushButton* button : actions)
            button->setEnabled(list->currentItem() != nullptr);
    };
    QObject::connect(list, &QTreeWidget::currentItemChanged, &dialog, enable);
    // A click on a disabled button does nothing, so the row is made current first, which enables
    // the actions before the first one is clicked.
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, [&](QTreeWidgetItem* item) {
        list->setCurrentItem(item);
        if (!actions.empty())
            actions.front()->click();
    });
    // A Selected outside the rows leaves no current item, and enable then disables every action
    // until the user picks a row.
    if (request.Selected >= 0 && request.Selected < list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(request.Selected));
    enable();
    list->setFocus();
    dialog.resize(480, 360);

    // Close, Escape and the window's close button all reject, giving the default answer with
    // Action and Row both -1.
    if (dialog.exec() != QDialog::Accepted || list->currentItem() == nullptr)
        return {};
    answer.Row = list->indexOfTopLevelItem(list->currentItem());
    return answer;
}

void SetMenuAnswerer(TMenuAnswerer answerer)
{
    MenuAnswerer = std::move(answerer);
}

void SetListAnswerer(TListAnswerer answerer)
{
    ListAnswerer = std::move(answerer);
}
