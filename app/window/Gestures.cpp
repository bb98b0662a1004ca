// The drag-and-drop gestures of the main window: every entry command is
// started by dragging one item of the window onto another.
//
//   the device picture onto an entry       refreshes that entry (FetchEntry)
//   the device picture onto "New File"     creates an entry (CreateEntry)
//   an entry onto the device picture       writes it to the device (SendEntry)
//   an entry onto the waste bin            deletes it (DeleteEntry)
//
// Every other combination is refused. Drags use Qt's drag and drop, within
// this program only: a drag carries nothing but an empty value of a private
// format, and a target takes a drag only when it has that format and comes
// from one of our own widgets, so nothing from another program is accepted.
#include "window/MainWindow.h"

#include "platform/Platform.h"
#include "platform/GradientControls.h"

#include <QBrush>
#include <QColor>
#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>

#include <cstdlib>

namespace {

const char* const GestureFormat = "application/x-dovrani-gesture";

// An entry drag becomes active once the pointer is this far from the press
// along either axis.
constexpr int DragThreshold = 5;

}  // namespace

// The list starts as a drag source; the hover switches that from then
// on. Mouse moves over the list are ours alone, so the view never starts a
// drag of its own; presses and releases still reach it and select as clicks.
void TMainWindow::SetUpGestures()
{
    ListArea = EntryList->viewport();
    ListArea->setMouseTracking(true);
    ListArea->setAcceptDrops(true);
    ListArea->installEventFilter(this);
    EntryList->setDragEnabled(true);

    AdapterPicture->installEventFilter(this);
    for (QWidget* target : {static_cast<QWidget*>(AdapterPicture), static_cast<QWidget*>(WasteBin),
                            static_cast<QWidget*>(NewFileBox)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

// The row under a point of the list (viewport coordinates); -1 where there
// is none.
int TMainWindow::EntryAt(const QPoint& pos) const
{
    const QModelIndex index = EntryList->indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

// Lights the row `row` as the one under the pointer (-1: none), apart from
// the chosen entry: the light shows where a drag would start or land, the
// choice what a key acts on.
void TMainWindow::ShowHover(int row)
{
    if (row == HoverRow)
        return;
    if (QListWidgetItem* old = HoverRow >= 0 ? EntryList->item(HoverRow) : nullptr)
        old->setData(Qt::BackgroundRole, QVariant());
    HoverRow = row >= 0 && row < EntryList->count() ? row : -1;
    if (QListWidgetItem* lit = HoverRow >= 0 ? EntryList->item(HoverRow) : nullptr) {
        QColor light = EntryList->palette().color(QPalette::Highlight);
        light.setAlpha(70);
        lit->setData(Qt::BackgroundRole, QBrush(light));
    }
}

// Hover: while no entry is dragged, the row under the pointer is lit (not
// chosen), and the list is a drag source only over a row.
void TMainWindow::EntryListMouseMove(const QPoint& pos)
{
    if (Dragging)
        return;
    const int row = EntryAt(pos);
    if (row >= 0) {
        ShowHover(row);
        EntryList->setDragEnabled(true);
    } else {
        EntryList->setDragEnabled(false);
    }
}

// The button went down on the list while it is a drag source: the entry
// under the pointer is the one the drag will act on, wherever it ends.
void TMainWindow::EntryListStartDrag(const QPoint& pos)
{
    DragIndex = EntryAt(pos);
    Dragging = true;
}

// An entry drag ended: dropped, refused or cancelled.
void TMainWindow::EntryListEndDrag()
{
    Dragging = false;
}

void TMainWindow::EntryListDragOver(QObject* source, const QPoint& pos, bool& accept)
{
    if (source == EntryList) {
        accept = false;
        return;
    }
    const int row = EntryAt(pos);
    if (row >= 0)
        ShowHover(row);
    accept = row >= 0;
}

void TMainWindow::EntryListDragDrop(QObject*, const QPoint& pos)
{
    const int row = EntryAt(pos);
    if (row >= 0)
        FetchEntry(row, false);
}

void TMainWindow::AdapterDragOver(QObject* source, const QPoint&, bool& accept)
{
    accept = source == EntryList;
}

void TMainWindow::AdapterDragDrop(QObject*, const QPoint&)
{
    if (DragIndex >= 0)
        SendEntry(DragIndex);
}

void TMainWindow::WasteBinDragOver(QObject* source, const QPoint&, bool& accept)
{
    accept = source == EntryList;
}

void TMainWindow::WasteBinDragDrop(QObject*, const QPoint&)
{
    if (DragIndex >= 0)
        DeleteEntry(DragIndex);
}

void TMainWindow::NewFileDragOver(QObject* source, const QPoint&, bool& accept)
{
    accept = source == AdapterPicture;
}

void TMainWindow::NewFileDragDrop(QObject* source, const QPoint&)
{
    if (source == AdapterPicture)
        CreateEntry();
}

// Runs a drag from one of our widgets until it is dropped or cancelled.
void TMainWindow::RunDrag(QObject* source)
{
    auto* data = new QMimeData;
    data->setData(GestureFormat, QByteArray());
    auto* drag = new QDrag(source);  // deleted by Qt once the drag is over
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
    ShowDropTarget(nullptr);
}

// Mouse events of the list's viewport. Returns true for the events the list
// must not see.
bool TMainWindow::ListMouseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton && EntryList->dragEnabled() && !Dragging) {
            PressPoint = pos;
            RunHandler([&] { EntryListStartDrag(pos); });
        }
        return false;
    case QEvent::MouseMove:
        if (!Dragging) {
            RunHandler([&] { EntryListMouseMove(pos); });
        } else if ((event->buttons() & Qt::LeftButton)
                   && (std::abs(pos.x() - PressPoint.x()) >= DragThreshold
                       || std::abs(pos.y() - PressPoint.y()) >= DragThreshold)) {
            RunDrag(EntryList);
            RunHandler([this] { EntryListEndDrag(); });
        }
        return true;
    case QEvent::MouseButtonRelease:
        // Released before the drag became active: a cancelled drag.
        if (event->button() == Qt::LeftButton && Dragging)
            RunHandler([this] { EntryListEndDrag(); });
        return false;
    default:
        return false;
    }
}

// Drag events of the drop targets: each asks its drag-over handler, and a
// drop counts only where the last answer was yes.
bool TMainWindow::DropEvent(QObject* watched, QEvent* event)
{
    using TOver = void (TMainWindow::*)(QObject*, const QPoint&, bool&);
    using TDrop = void (TMainWindow::*)(QObject*, const QPoint&);
    TOver over = nullptr;
    TDrop drop = nullptr;
    if (watched == ListArea) {
        over = &TMainWindow::EntryListDragOver;
        drop = &TMainWindow::EntryListDragDrop;
    } else if (watched == AdapterPicture) {
        over = &TMainWindow::AdapterDragOver;
        drop = &TMainWindow::AdapterDragDrop;
    } else if (watched == WasteBin) {
        over = &TMainWindow::WasteBinDragOver;
        drop = &TMainWindow::WasteBinDragDrop;
    } else if (watched == NewFileBox) {
        over = &TMainWindow::NewFileDragOver;
        drop = &TMainWindow::NewFileDragDrop;
    } else {
        return false;
    }

    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        QObject* source = GestureSource(drag);
        bool accept = source != nullptr;
        if (accept)
            RunHandler([&] { (this->*over)(source, drag->position().toPoint(), accept); });
        DropTarget = accept ? watched : nullptr;
        // The picture or box that would take the drop lights up.
        ShowDropTarget(accept && watched != ListArea ? static_cast<QWidget*>(watched) : nullptr);
        // A target that ignores the enter of a drag hears no more of it, so
        // the enter of our own drags is taken whatever the answer; the move
        // that follows at once carries the answer.
        if (accept || (source != nullptr && event->type() == QEvent::DragEnter)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        if (DropTarget == watched)
            DropTarget = nullptr;
        ShowDropTarget(nullptr);
        return true;
    case QEvent::Drop: {
        auto* dropped = static_cast<QDropEvent*>(event);
        QObject* source = GestureSource(dropped);
        if (source == nullptr || DropTarget != watched) {
            dropped->ignore();
            return true;
        }
        DropTarget = nullptr;
        ShowDropTarget(nullptr);
        dropped->setDropAction(Qt::CopyAction);
        dropped->accept();
        RunHandler([&] { (this->*drop)(source, dropped->position().toPoint()); });
        return true;
    }
    default:
        return false;
    }
}

// The widget a drag comes from when it is one of our own gestures; null for
// anything else, a drag from another program included.
QObject* TMainWindow::GestureSource(const QDropEvent* event) const
{
    QObject* source = event->source();
    if (!event->mimeData() || !event->mimeData()->hasFormat(GestureFormat))
        return nullptr;
    return source == EntryList || source == AdapterPicture ? source : nullptr;
}

bool TMainWindow::GestureEvent(QObject* watched, QEvent* event)
{
    if (watched == ListArea) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return ListMouseEvent(static_cast<QMouseEvent*>(event));
        default:
            break;
        }
    }
    // The device picture's drag is active at once.
    if (watched == AdapterPicture && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunDrag(AdapterPicture);
        return true;
    }
    return DropEvent(watched, event);
}
