// The "Entry" menu and the context menu of an entry (right click on it, or
// the Menu key on the chosen row): every entry command without a drag,
// each asking what its gesture asks. Renaming is also F2. The drag gestures
// stay as they are: a right click starts no drag and the menu changes no
// rule.
#include "window/MainWindow.h"

#include "dialogs/Choosers.h"
#include "platform/ExchangeRunner.h"
#include "platform/Platform.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

void TMainWindow::SetUpEntryMenu()
{
    EntryList->installEventFilter(this);  // the Menu key and F2 arrive at the list itself
    DeletedEntriesAction = new QAction("&Deleted entries…", this);
    OptionsMenu->insertAction(ExitSeparator, DeletedEntriesAction);
    connect(DeletedEntriesAction, &QAction::triggered, this, [this] { RunHandler([this] { DeletedEntriesClick(); }); });

    EntryMenuBar = new QMenu("&Entry", this);
    menuBar()->insertMenu(OptionsMenu->menuAction(), EntryMenuBar);
    const auto add = [this](const char* text, const QKeySequence& keys, auto handler) {
        QAction* action = EntryMenuBar->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [this, handler] {
            // No command starts during another one or during a drag.
            if (!Dragging && !Exchanges->IsRunning())
                RunHandler([this, handler] { handler(this); });
        });
        return action;
    };
    // Without the adapter's address there is nothing to read: Configuration
    // opens first, and New goes on once an address is set.
    NewFromAdapterAction = add("&New from Adapter…", Qt::CTRL | Qt::Key_N, [](TMainWindow* w) {
        if (w->DeviceAddress.empty())
            w->ConfigurationClick();
        if (!w->DeviceAddress.empty())
            w->CreateEntry();
    });
    RefreshAction = add("&Refresh from Adapter", Qt::CTRL | Qt::Key_R,
                        [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::RefreshEntry); });
    WriteAction = add("&Write to Adapter…", Qt::CTRL | Qt::Key_U,
                      [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::SendEntry); });
    DeleteAction = add("&Delete", Qt::Key_Delete, [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::DeleteEntry); });
    EntryMenuBar->addSeparator();
    CompareAdapterAction = add("Compare with &adapter", {},
                               [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::CompareWithAdapter); });
    CompareOtherAction = add("&Compare with…", {},
                             [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::CompareWithOther); });
    VersionsAction = add("&Versions…", {}, [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::ShowVersions); });
    // F2 is taken by the list itself, where it has always been.
    RenameAction = add("Re&name…\tF2", {}, [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::RenameEntry); });
    ExportProfileAction = add("E&xport Provisioning Profile…", {},
                              [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::ExportProfile); });
    ImportProfileAction = add("&Import Provisioning Profile…", {},
                              [](TMainWindow* w) { w->RunOnChosen(&TMainWindow::ImportProfile); });
    EntryMenuBar->addSeparator();
    ReloadAction = add("Re&load List", Qt::Key_F5, [](TMainWindow* w) { w->ReloadList(); });

    // The commands on an entry are offered only while one is chosen.
    connect(EntryList, &QListWidget::currentRowChanged, this, [this] { UpdateEntryActions(); });
    connect(EntryList, &QListWidget::itemSelectionChanged, this, [this] { UpdateEntryActions(); });
    connect(EntryList->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateEntryActions(); });
    UpdateEntryActions();
}

void TMainWindow::UpdateEntryActions()
{
    const bool chosen = ChosenEntry() >= 0;
    for (QAction* action :
         {RefreshAction, WriteAction, DeleteAction, CompareAdapterAction, CompareOtherAction, VersionsAction, RenameAction,
          ExportProfileAction, ImportProfileAction})
        action->setEnabled(chosen);
}

// The current row counts only while it is selected too: the list makes its
// first row current, unselected, when it gets the focus, and that is no
// choice of the user's.
int TMainWindow::ChosenEntry() const
{
    const int row = EntryList->currentRow();
    return row >= 0 && row < EntryList->count() && EntryList->item(row)->isSelected() ? row : -1;
}

void TMainWindow::ChooseEntry(int index)
{
    if (index >= 0 && index < EntryList->count())
        EntryList->setCurrentRow(index);
}

void TMainWindow::RunOnChosen(void (TMainWindow::*command)(int))
{
    const int row = ChosenEntry();
    if (row >= 0)
        (this->*command)(row);
}

// The menu's and the context menu's refresh: asks as the drop onto an entry
// does.
void TMainWindow::RefreshEntry(int index)
{
    FetchEntry(index, false);
}

// Returns true for the events taken here.
bool TMainWindow::EntryMenuEvent(QObject* watched, QEvent* event)
{
    if (watched != ListArea && watched != EntryList)
        return false;

    if (event->type() == QEvent::ContextMenu) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        if (Dragging)
            return true;
        int row = -1;
        QPoint at;
        if (request->reason() == QContextMenuEvent::Keyboard) {
            // The chosen row, the menu at its middle.
            row = ChosenEntry();
            if (row >= 0)
                at = ListArea->mapToGlobal(EntryList->visualItemRect(EntryList->item(row)).center());
        } else {
            row = EntryAt(ListArea->mapFrom(static_cast<QWidget*>(watched), request->pos()));
            at = request->globalPos();
        }
        if (row >= 0)
            RunHandler([&] { EntryMenu(row, at); });
        return true;
    }

    if (watched == EntryList && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const int row = ChosenEntry();
        if (row >= 0 && !Dragging)
            RunHandler([&] { RenameEntry(row); });
        return true;
    }
    return false;
}

void TMainWindow::EntryMenu(int index, const QPoint& globalPos)
{
    switch (ShowPopupMenu({"Compare with adapter", "Compare with…", "Versions…", "Rename…", "Refresh from Adapter",
                           "Write to Adapter…", "Delete", "Export Provisioning Profile…",
                           "Import Provisioning Profile…"},
                          globalPos)) {
    case 0: CompareWithAdapter(index); break;
    case 1: CompareWithOther(index); break;
    case 2: ShowVersions(index); break;
    case 3: RenameEntry(index); break;
    case 4: FetchEntry(index, false); break;
    case 5: SendEntry(index); break;
    case 6: DeleteEntry(index); break;
    case 7: ExportProfile(index); break;
    case 8: ImportProfile(index); break;
    default: break;
    }
}
