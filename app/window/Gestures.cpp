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
#include "Dovrani1.h"

#include "Platform.h"
#include "XiControls.h"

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

// The list starts as a drag source; hover selection switches that from then
// on. Mouse moves over the list are ours alone, so the view never starts a
// drag of its own; presses and releases still reach it and select as clicks.
void TForm1::SetUpGestures()
{
    ListArea = ListBox1->viewport();
    ListArea->setMouseTracking(true);
    ListArea->setAcceptDrops(true);
    ListArea->installEventFilter(this);
    ListBox1->setDragEnabled(true);

    Image1->installEventFilter(this);
    for (QWidget* target : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2),
                            static_cast<QWidget*>(XiPanel2)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
}

// The row under a point of the list (viewport coordinates); -1 where there
// is none.
int TForm1::EntryAt(const QPoint& pos) const
{
    const QModelIndex index = ListBox1->indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

// Hover selection: while no entry is dragged, the row under the pointer is
// selected, and the list is a drag source only over a row.
void TForm1::ListBox1MouseMove(const QPoint& pos)
{
    if (Dragging)
        return;
    const int row = EntryAt(pos);
    if (row >= 0) {
        ListBox1->setCurrentRow(row);
        ListBox1->setDragEnabled(true);
    } else {
        ListBox1->setDragEnabled(false);
    }
}

// The button went down on the list while it is a drag source: the entry
// under the pointer is the one the drag will act on, wherever it ends.
void TForm1::ListBox1StartDrag(const QPoint& pos)
{
    DragIndex = EntryAt(pos);
    Dragging = true;
}

// An entry drag ended: dropped, refused or cancelled.
void TForm1::ListBox1EndDrag()
{
    Dragging = false;
}

void TForm1::ListBox1DragOver(QObject* source, const QPoint& pos, bool& accept)
{
    if (source == ListBox1) {
        accept = false;
        return;
    }
    const int row = EntryAt(pos);
    if (row >= 0)
        ListBox1->setCurrentRow(row);
    accept = row >= 0;
}

void TForm1::ListBox1DragDrop(QObject*, const QPoint& pos)
{
    const int row = EntryAt(pos);
    if (row >= 0)
        FetchEntry(row, false);
}

void TForm1::Image1DragOver(QObject* source, const QPoint&, bool& accept)
{
    accept = source == ListBox1;
}

void TForm1::Image1DragDrop(QObject*, const QPoint&)
{
    if (DragIndex >= 0)
        SendEntry(DragIndex);
}

void TForm1::Image2DragOver(QObject* source, const QPoint&, bool& accept)
{
    accept = source == ListBox1;
}

void TForm1::Image2DragDrop(QObject*, const QPoint&)
{
    if (DragIndex >= 0)
        DeleteEntry(DragIndex);
}

void TForm1::XiPanel2DragOver(QObject* source, const QPoint&, bool& accept)
{
    accept = source == Image1;
}

void TForm1::XiPanel2DragDrop(QObject* source, const QPoint&)
{
    if (source == Image1)
        CreateEntry();
}

// Runs a drag from one of our widgets until it is dropped or cancelled.
void TForm1::RunDrag(QObject* source)
{
    auto* data = new QMimeData;
    data->setData(GestureFormat, QByteArray());
    auto* drag = new QDrag(source);  // deleted by Qt once the drag is over
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

// Mouse events of the list's viewport. Returns true for the events the list
// must not see.
bool TForm1::ListMouseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton && ListBox1->dragEnabled() && !Dragging) {
            PressPoint = pos;
            RunHandler([&] { ListBox1StartDrag(pos); });
        }
        return false;
    case QEvent::MouseMove:
        if (!Dragging) {
            RunHandler([&] { ListBox1MouseMove(pos); });
        } else if ((event->buttons() & Qt::LeftButton)
                   && (std::abs(pos.x() - PressPoint.x()) >= DragThreshold
                       || std::abs(pos.y() - PressPoint.y()) >= DragThreshold)) {
            RunDrag(ListBox1);
            RunHandler([this] { ListBox1EndDrag(); });
        }
        return true;
    case QEvent::MouseButtonRelease:
        // Released before the drag became active: a cancelled drag.
        if (event->button() == Qt::LeftButton && Dragging)
            RunHandler([this] { ListBox1EndDrag(); });
        return false;
    default:
        return false;
    }
}

// Drag events of the drop targets: each asks its drag-over handler, and a
// drop counts only where the last answer was yes.
bool TForm1::DropEvent(QObject* watched, QEvent* event)
{
    using TOver = void (TForm1::*)(QObject*, const QPoint&, bool&);
    using TDrop = void (TForm1::*)(QObject*, const QPoint&);
    TOver over = nullptr;
    TDrop drop = nullptr;
    if (watched == ListArea) {
        over = &TForm1::ListBox1DragOver;
        drop = &TForm1::ListBox1DragDrop;
    } else if (watched == Image1) {
        over = &TForm1::Image1DragOver;
        drop = &TForm1::Image1DragDrop;
    } else if (watched == Image2) {
        over = &TForm1::Image2DragOver;
        drop = &TForm1::Image2DragDrop;
    } else if (watched == XiPanel2) {
        over = &TForm1::XiPanel2DragOver;
        drop = &TForm1::XiPanel2DragDrop;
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
        return true;
    case QEvent::Drop: {
        auto* dropped = static_cast<QDropEvent*>(event);
        QObject* source = GestureSource(dropped);
        if (source == nullptr || DropTarget != watched) {
            dropped->ignore();
            return true;
        }
        DropTarget = nullptr;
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
QObject* TForm1::GestureSource(const QDropEvent* event) const
{
    QObject* source = event->source();
    if (!event->mimeData() || !event->mimeData()->hasFormat(GestureFormat))
        return nullptr;
    return source == ListBox1 || source == Image1 ? source : nullptr;
}

bool TForm1::GestureEvent(QObject* watched, QEvent* event)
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
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunDrag(Image1);
        return true;
    }
    return DropEvent(watched, event);
}
