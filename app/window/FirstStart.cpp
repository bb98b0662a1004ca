// What makes the window explain itself and work without a mouse: the names
// and descriptions a screen reader gives the controls, their tooltips, the
// Tab order, the text an empty list shows, the adapter's address in the
// title, the outline around a drop target while a drag is over it, and
// Enter or Space on "New File" and the waste bin, F10 for the menus.
#include "window/MainWindow.h"

#include "platform/GradientControls.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const char* const EmptyListHelp =
    "No entries yet.\n\nDrag the adapter picture onto \"New File\" to save the adapter's configuration "
    "as an entry, or press Ctrl+N.";
// Before anything else, with no address set.
const char* const SetAddressFirst =
    "First set the adapter's address: Options > Configuration.\n\n";

// At these sizes the list, the bin, the adapter and "New File" stay usable
// and apart.
constexpr int MinimumListWidth = 120;
constexpr int MinimumPanelHeight = 190;  // the adapter clears the bin by 8 pixels

}  // namespace

void TMainWindow::DescribeControls()
{
    EntryList->setAccessibleName("Entries");
    EntryList->setAccessibleDescription(
        "The saved configurations. Enter the Entry menu (Alt+E) or the context menu for the commands on the "
        "chosen entry.");
    WasteBin->setAccessibleName("Waste bin");
    WasteBin->setAccessibleDescription("Drop an entry here to delete it; Enter or Delete deletes the chosen entry.");
    WasteBin->setToolTip("Waste bin: drop an entry here to delete it (Delete)");
    AdapterPicture->setAccessibleName("Adapter");
    AdapterPicture->setAccessibleDescription(
        "Drag onto an entry to refresh it (Ctrl+R) or onto \"New File\" to make a new entry (Ctrl+N); drop an entry "
        "here to write it to the adapter (Ctrl+U).");
    NewFileBox->setAccessibleName("New File");
    NewFileBox->setAccessibleDescription(
        "Drop the adapter here to save its configuration as a new entry; Enter or a click does the same.");
    NewFileBox->setToolTip("New File: drop the adapter here, or click, to save its configuration as a new entry (Ctrl+N)");

    // Tab goes from the list down the panel, as the controls are seen.
    for (QWidget* control : {static_cast<QWidget*>(WasteBin), static_cast<QWidget*>(AdapterPicture),
                             static_cast<QWidget*>(NewFileBox)}) {
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(this);
    }
    setTabOrder(EntryList, WasteBin);
    setTabOrder(WasteBin, AdapterPicture);
    setTabOrder(AdapterPicture, NewFileBox);

    EmptyListText = new QLabel(QString::fromLatin1(EmptyListHelp), EntryList->viewport());
    EmptyListText->setWordWrap(true);
    EmptyListText->setAlignment(Qt::AlignCenter);
    EmptyListText->setMargin(8);
    EmptyListText->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* emptyLayout = new QVBoxLayout(EntryList->viewport());
    emptyLayout->addWidget(EmptyListText);
    connect(EntryList->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateEmptyListText(); });
    connect(EntryList->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateEmptyListText(); });
    connect(EntryList->model(), &QAbstractItemModel::modelReset, this, [this] { UpdateEmptyListText(); });
    UpdateEmptyListText();

    // A frame drawn around the drop target the pointer is over; it takes no
    // mouse or drag event of its own.
    DropHighlight = new QFrame(MainPanel);
    DropHighlight->setObjectName("DropHighlight");
    DropHighlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    DropHighlight->setStyleSheet("#DropHighlight { border: 2px solid palette(highlight); background: transparent; }");
    DropHighlight->hide();

    // A dotted frame around the waste bin, the adapter or "New File" while
    // it has the keyboard focus, so that Tab shows where it is.
    FocusFrame = new QFrame(MainPanel);
    FocusFrame->setObjectName("FocusFrame");
    FocusFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    FocusFrame->setStyleSheet("#FocusFrame { border: 1px dotted palette(text); background: transparent; }");
    FocusFrame->hide();

    // F10 opens the menus, as Alt and the menus' letters do.
    auto* menuKey = new QShortcut(Qt::Key_F10, this);
    connect(menuKey, &QShortcut::activated, this, [this] { menuBar()->setActiveAction(menuBar()->actions().value(0)); });

    EntryList->setMinimumWidth(MinimumListWidth);
    MainPanel->setMinimumHeight(MinimumPanelHeight);
}

void TMainWindow::UpdateEmptyListText()
{
    EmptyListText->setText(QString::fromLatin1(DeviceAddress.empty() ? SetAddressFirst : "")
                           + QString::fromLatin1(EmptyListHelp));
    EmptyListText->setVisible(EntryList->count() == 0);
}

void TMainWindow::ShowAddressInTitle()
{
    // The picture stands for one adapter: the title and its tooltip name it.
    const TAdapterLine* adapter = CurrentAdapter();
    const std::string shown = adapter ? AdapterTitle(*adapter) : DeviceAddress;
    setWindowTitle(shown.empty() ? QString("Dovrani") : "Dovrani — " + ShownText(shown));
    AdapterPicture->setToolTip(
        (shown.empty() ? QString("No adapter is set (Options > Configuration, or the Adapters menu)")
                       : "The adapter " + ShownText(shown))
        + ": drag it onto \"New File\" (Ctrl+N) or an entry (Ctrl+R); drop an entry here to write it (Ctrl+U)");
    UpdateEmptyListText();
    if (StatusLabel)
        ShowStatusLine();
    ShowCurrentAdapter();
}

void TMainWindow::ShowDropTarget(QWidget* target)
{
    if (target == nullptr || target->parentWidget() != MainPanel) {
        DropHighlight->hide();
        return;
    }
    DropHighlight->setGeometry(target->geometry().adjusted(-3, -3, 3, 3));
    DropHighlight->raise();
    DropHighlight->show();
}

// Enter or Space on "New File" makes a new entry, as a click on it does;
// on the waste bin they delete the highlighted entry. Returns true for the
// events taken here.
bool TMainWindow::ActivateEvent(QObject* watched, QEvent* event)
{
    if ((watched == NewFileBox || watched == WasteBin || watched == AdapterPicture)
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        ShowFocusFrame();
    if (watched != NewFileBox && watched != WasteBin)
        return false;
    bool activated = false;
    if (watched == NewFileBox && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        return true;  // so that the release comes here
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        activated = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    } else if (watched == NewFileBox && event->type() == QEvent::MouseButtonRelease) {
        auto* release = static_cast<QMouseEvent*>(event);
        activated = release->button() == Qt::LeftButton && NewFileBox->rect().contains(release->position().toPoint());
    }
    if (!activated)
        return false;
    if (watched == NewFileBox)
        NewFromAdapterAction->trigger();
    else
        DeleteAction->trigger();
    return true;
}

// The focus frame around whichever of the panel's controls has the focus.
void TMainWindow::ShowFocusFrame()
{
    QWidget* focused = nullptr;
    for (QWidget* control : {static_cast<QWidget*>(WasteBin), static_cast<QWidget*>(AdapterPicture),
                             static_cast<QWidget*>(NewFileBox)})
        if (control->hasFocus())
            focused = control;
    if (focused == nullptr) {
        FocusFrame->hide();
        return;
    }
    FocusFrame->setGeometry(focused->geometry().adjusted(-2, -2, 2, 2));
    FocusFrame->raise();
    FocusFrame->show();
}
