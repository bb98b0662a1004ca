// The context menu of an entry (right click on it, or the Menu key on the
// highlighted row) and renaming an entry (also F2). The drag gestures stay
// as they are: a right click starts no drag and the menu changes no rule.
#include "window/MainWindow.h"

#include "dialogs/Choosers.h"
#include "platform/Platform.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

void TMainWindow::SetUpEntryMenu()
{
    EntryList->installEventFilter(this);  // the Menu key and F2 arrive at the list itself
    DeletedEntriesAction = new QAction("Deleted entries…", this);
    OptionsMenu->insertAction(ExitSeparator, DeletedEntriesAction);
    connect(DeletedEntriesAction, &QAction::triggered, this, [this] { RunHandler([this] { DeletedEntriesClick(); }); });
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
            // The highlighted row, the menu at its middle.
            row = EntryList->currentRow();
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
        const int row = EntryList->currentRow();
        if (row >= 0 && !Dragging)
            RunHandler([&] { RenameEntry(row); });
        return true;
    }
    return false;
}

void TMainWindow::EntryMenu(int index, const QPoint& globalPos)
{
    switch (ShowPopupMenu({"Compare with adapter", "Compare with…", "Versions…", "Rename…",
                           "Export Provisioning Profile…", "Import Provisioning Profile…"},
                          globalPos)) {
    case 0: CompareWithAdapter(index); break;
    case 1: CompareWithOther(index); break;
    case 2: ShowVersions(index); break;
    case 3: RenameEntry(index); break;
    case 4: ExportProfile(index); break;
    case 5: ImportProfile(index); break;
    default: break;
    }
}
