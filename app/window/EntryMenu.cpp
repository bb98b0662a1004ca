// The context menu of an entry (right click on it, or the Menu key on the
// highlighted row) and renaming an entry (also F2). The drag gestures stay
// as they are: a right click starts no drag and the menu changes no rule.
#include "Dovrani1.h"

#include "Choosers.h"
#include "EntryVersions.h"
#include "Platform.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>

void TForm1::SetUpEntryMenu()
{
    ListBox1->installEventFilter(this);  // the Menu key and F2 arrive at the list itself
    DeletedEntries1 = new QAction("Deleted entries…", this);
    Options1->insertAction(N1, DeletedEntries1);
    connect(DeletedEntries1, &QAction::triggered, this, [this] { RunHandler([this] { DeletedEntries1Click(); }); });
}

// Returns true for the events taken here.
bool TForm1::EntryMenuEvent(QObject* watched, QEvent* event)
{
    if (watched != ListArea && watched != ListBox1)
        return false;

    if (event->type() == QEvent::ContextMenu) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        if (Dragging)
            return true;
        int row = -1;
        QPoint at;
        if (request->reason() == QContextMenuEvent::Keyboard) {
            // The highlighted row, the menu at its middle.
            row = ListBox1->currentRow();
            if (row >= 0)
                at = ListArea->mapToGlobal(ListBox1->visualItemRect(ListBox1->item(row)).center());
        } else {
            row = EntryAt(ListArea->mapFrom(static_cast<QWidget*>(watched), request->pos()));
            at = request->globalPos();
        }
        if (row >= 0)
            RunHandler([&] { EntryMenu(row, at); });
        return true;
    }

    if (watched == ListBox1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const int row = ListBox1->currentRow();
        if (row >= 0 && !Dragging)
            RunHandler([&] { RenameEntry(row); });
        return true;
    }
    return false;
}

void TForm1::EntryMenu(int index, const QPoint& globalPos)
{
    switch (ShowPopupMenu({"Compare with adapter", "Compare with…", "Versions…", "Rename…"}, globalPos)) {
    case 0: CompareWithAdapter(index); break;
    case 1: CompareWithOther(index); break;
    case 2: ShowVersions(index); break;
    case 3: RenameEntry(index); break;
    default: break;
    }
}

// Renames the entry's file and its versions together; every row of that
// file shows the new name. The file keeps the extension it was listed with.
void TForm1::RenameEntry(int index)
{
    const std::string name = EntryName(index);
    const std::string file = EntryFile(index);
    const auto entered = InputBox("Enter the new name for this configuration", "Name", name);
    if (!entered || *entered == name)
        return;
    const std::string newFile = *entered + file.substr(name.size());
    TEntryVersions().Rename(file, newFile);
    for (int i = 0; i < EntryCount(); ++i)
        if (EntryFile(i) == file)
            SetEntry(i, *entered, newFile);
}
