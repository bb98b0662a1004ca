// The drag-and-drop gestures of the main window: which item dropped onto
// which starts which command, what is refused, the hover selection of the
// entry list and when an entry drag begins.
//
// The commands are the real ones; every one of them first asks a question
// (a confirmation, a warning or the name prompt), which the box script
// answers with No or Cancel, so the question shows which command a drop
// started and nothing else happens.
//
// GestureRules run on the offscreen platform, where QDrag::exec returns at
// once without a drop. RealDrag runs on the minimal platform, where a real
// QDrag::exec runs: the test sends the pointer's moves and the release to
// the window from a timer inside the drag's own event loop.
#include "BoxScript.h"
#include "ClosedPort.h"
#include "WindowFixture.h"
#include "platform/GradientControls.h"

#include <QDrag>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const NamePrompt = "Enter the name for this configuration";

class GestureFixture : public WindowFixture {
protected:
    TBoxScript Script;
    // The adapter the window writes to: a loopback port nothing listens on,
    // so that a write asks its question and no adapter is ever reached.
    TClosedPort Adapter;

    void SetUp() override
    {
        WindowFixture::SetUp();
        Start();
        Form->DeviceAddress = Adapter.Address();
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            Form->AddEntry(name);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }

    QWidget* Rows() const { return Form->EntryList->viewport(); }

    // The middle of a row, and a point of the list below the last row, in
    // the coordinates of the rows' area.
    QPoint RowPoint(int row) const
    {
        return Form->EntryList->visualItemRect(Form->EntryList->item(row)).center();
    }
    QPoint BelowRows() const { return RowPoint(2) + QPoint(0, 40); }

    // The pointer, as the window system reports it to the window.
    QPoint InWindow(QWidget* widget, QPoint pos) const { return widget->mapTo(Form.get(), pos); }
    void Move(QWidget* widget, QPoint pos) { QTest::mouseMove(Form->windowHandle(), InWindow(widget, pos)); }
    void Press(QWidget* widget, QPoint pos)
    {
        QTest::mousePress(Form->windowHandle(), Qt::LeftButton, {}, InWindow(widget, pos));
    }
    void Release(QWidget* widget, QPoint pos)
    {
        QTest::mouseRelease(Form->windowHandle(), Qt::LeftButton, {}, InWindow(widget, pos));
    }

    // The texts of the questions asked so far: boxes and name prompts.
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> texts;
        for (const auto& box : Script.Boxes)
            texts.push_back(box.Text);
        for (const auto& input : Script.Inputs)
            texts.push_back(input.Title);
        return texts;
    }
};

std::string RefreshQuestion(const std::string& name)
{
    return "Are you sure you want to overwrite your " + name + " configuration";
}

std::string SendQuestion(const std::string& name)
{
    return "Are you sure you want to overwrite your current Sipura configuration with the " + name
        + " configuration";
}

std::string DeleteQuestion(const std::string& name)
{
    return "Are you sure you want to delete your " + name + " configuration";
}

// ---------------------------------------------------------------------------
// Handler level: the drag-over answers and the commands the drops start.

using GestureRules = GestureFixture;

enum class TSource { Entry, Device };
enum class TTarget { ListRow, ListEmpty, Device, WasteBin, NewFile };

TEST_F(GestureRules, EachSourceOntoEachTarget)
{
    struct Case {
        TSource Source;
        TTarget Target;
        std::optional<std::string> Question;  // the drop is accepted and asks this; none: refused
    };
    // The entry dragged is Beta (row 1); the row under the pointer is Gamma (row 2).
    const std::vector<Case> cases = {
        {TSource::Device, TTarget::ListRow, RefreshQuestion("Gamma")},
        {TSource::Device, TTarget::NewFile, NamePrompt},
        {TSource::Entry, TTarget::Device, SendQuestion("Beta")},
        {TSource::Entry, TTarget::WasteBin, DeleteQuestion("Beta")},
        {TSource::Device, TTarget::ListEmpty, std::nullopt},
        {TSource::Device, TTarget::Device, std::nullopt},
        {TSource::Device, TTarget::WasteBin, std::nullopt},
        {TSource::Entry, TTarget::ListRow, std::nullopt},
        {TSource::Entry, TTarget::ListEmpty, std::nullopt},
        {TSource::Entry, TTarget::NewFile, std::nullopt},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << int(c.Source) << " target " << int(c.Target));
        Script.Boxes.clear();
        Script.Inputs.clear();
        Form->EntryList->setCurrentRow(0);

        QObject* source = Form->AdapterPicture;
        if (c.Source == TSource::Entry) {
            source = Form->EntryList;
            Form->EntryListStartDrag(RowPoint(1));
            ASSERT_EQ(Form->DragIndex, 1);
        }
        const QPoint point = c.Target == TTarget::ListRow     ? RowPoint(2)
                           : c.Target == TTarget::ListEmpty ? BelowRows()
                                                            : QPoint(5, 5);
        void (TMainWindow::*over)(QObject*, const QPoint&, bool&) = nullptr;
        void (TMainWindow::*drop)(QObject*, const QPoint&) = nullptr;
        switch (c.Target) {
        case TTarget::ListRow:
        case TTarget::ListEmpty:
            over = &TMainWindow::EntryListDragOver;
            drop = &TMainWindow::EntryListDragDrop;
            break;
        case TTarget::Device:
            over = &TMainWindow::AdapterDragOver;
            drop = &TMainWindow::AdapterDragDrop;
            break;
        case TTarget::WasteBin:
            over = &TMainWindow::WasteBinDragOver;
            drop = &TMainWindow::WasteBinDragDrop;
            break;
        case TTarget::NewFile:
            over = &TMainWindow::NewFileDragOver;
            drop = &TMainWindow::NewFileDragDrop;
            break;
        }

        bool accept = true;  // the answer starts as yes
        (Form.get()->*over)(source, point, accept);
        EXPECT_EQ(accept, c.Question.has_value());
        if (accept) {
            Script.Answers.push_back(TAnswer::No);
            Script.Names.push_back(std::nullopt);
            (Form.get()->*drop)(source, point);
            EXPECT_EQ(Questions(), std::vector<std::string>{*c.Question});
            Script.Answers.clear();
            Script.Names.clear();
        }
        Form->EntryListEndDrag();
        EXPECT_FALSE(Form->Dragging);

        // The device picture over an entry lights it; no drag changes the
        // chosen entry.
        if (c.Source == TSource::Device && c.Target == TTarget::ListRow)
            EXPECT_EQ(Form->HoveredEntry(), 2);
        EXPECT_EQ(Form->ChosenEntry(), 0);
        EXPECT_EQ(Form->EntryCount(), 3);
    }
}

TEST_F(GestureRules, DropsThatFindNothingToActOnStartNothing)
{
    // No answers are scripted: any question fails the test.
    Form->EntryListDragDrop(Form->AdapterPicture, BelowRows());
    Form->NewFileDragDrop(Form->EntryList, QPoint(5, 5));

    // An entry drag that began off every row.
    Form->EntryListStartDrag(BelowRows());
    EXPECT_EQ(Form->DragIndex, -1);
    EXPECT_TRUE(Form->Dragging);
    Form->AdapterDragDrop(Form->EntryList, QPoint(5, 5));
    Form->WasteBinDragDrop(Form->EntryList, QPoint(5, 5));
    Form->EntryListEndDrag();

    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(Form->EntryCount(), 3);
}

TEST_F(GestureRules, HoverLightsTheRowUnderThePointerAndMakesTheListReadyToDrag)
{
    EXPECT_TRUE(Form->EntryList->dragEnabled()) << "the list starts as a drag source";
    Form->EntryList->setCurrentRow(0);

    Move(Rows(), RowPoint(1));
    EXPECT_EQ(Form->HoveredEntry(), 1);
    EXPECT_TRUE(Form->EntryList->item(1)->data(Qt::BackgroundRole).isValid()) << "the lit row is drawn so";
    EXPECT_TRUE(Form->EntryList->dragEnabled());

    Move(Rows(), BelowRows());
    EXPECT_EQ(Form->HoveredEntry(), 1) << "empty space keeps the light";
    EXPECT_FALSE(Form->EntryList->dragEnabled());

    Move(Rows(), RowPoint(2));
    EXPECT_EQ(Form->HoveredEntry(), 2);
    EXPECT_FALSE(Form->EntryList->item(1)->data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(Form->EntryList->dragEnabled());

    // While an entry is dragged the pointer changes neither.
    Form->Dragging = true;
    Move(Rows(), RowPoint(0));
    Move(Rows(), BelowRows());
    EXPECT_EQ(Form->HoveredEntry(), 2);
    EXPECT_TRUE(Form->EntryList->dragEnabled());
    Form->Dragging = false;

    // The pointer never chooses: the entry chosen stays the one clicked.
    EXPECT_EQ(Form->ChosenEntry(), 0);
}

TEST_F(GestureRules, AnEntryDragBeginsAtThePressAndBecomesActiveFivePixelsAway)
{
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "needs QDrag::exec to return at once, as on the offscreen platform";

    // The press takes the entry under the pointer and selects it as a click.
    const QPoint press = RowPoint(1) + QPoint(0, 5);  // near the row's lower edge
    Move(Rows(), press);
    Press(Rows(), press);
    EXPECT_TRUE(Form->Dragging);
    EXPECT_EQ(Form->DragIndex, 1);
    EXPECT_EQ(Form->EntryList->currentRow(), 1);

    // Four pixels along each axis: not yet a drag, and the highlight stays
    // though the pointer is over the next row now.
    Move(Rows(), press + QPoint(4, 4));
    ASSERT_EQ(Form->EntryList->indexAt(press + QPoint(4, 4)).row(), 2);
    EXPECT_TRUE(Form->Dragging);
    EXPECT_EQ(Form->EntryList->currentRow(), 1);

    // Five: the drag runs (and ends at once here), and so the entry drag ends.
    Move(Rows(), press + QPoint(0, 5));
    EXPECT_FALSE(Form->Dragging);
    Release(Rows(), press + QPoint(0, 5));
    EXPECT_FALSE(Form->Dragging);

    // Released before moving far enough: a cancelled drag.
    Move(Rows(), RowPoint(0));
    Press(Rows(), RowPoint(0));
    EXPECT_TRUE(Form->Dragging);
    EXPECT_EQ(Form->DragIndex, 0);
    Move(Rows(), RowPoint(0) + QPoint(2, 0));
    Release(Rows(), RowPoint(0) + QPoint(2, 0));
    EXPECT_FALSE(Form->Dragging);

    EXPECT_TRUE(Questions().empty());
}

TEST_F(GestureRules, APressBelowTheLastRowStartsNothing)
{
    Move(Rows(), BelowRows());
    Press(Rows(), BelowRows());
    EXPECT_FALSE(Form->Dragging);
    Move(Rows(), BelowRows() + QPoint(20, 20));
    EXPECT_FALSE(Form->Dragging);
    Release(Rows(), BelowRows() + QPoint(20, 20));
    EXPECT_FALSE(Form->Dragging);
    EXPECT_EQ(Form->EntryCount(), 3);
}

// ---------------------------------------------------------------------------
// Real drags: Qt's own drag and drop from the press to the drop.

class RealDrag : public GestureFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "minimal")
            GTEST_SKIP() << "needs a platform where QDrag::exec runs a drag, such as minimal";
        GestureFixture::SetUp();
    }

    // From inside the drag that is about to start: the pointer moves along
    // `path` (widget, point) and the button is released at its last point.
    void ThenMoveAndRelease(std::vector<std::pair<QWidget*, QPoint>> path)
    {
        QTimer::singleShot(0, Form.get(), [this, path] {
            for (const auto& [widget, pos] : path)
                Move(widget, pos);
            Release(path.back().first, path.back().second);
        });
    }

    // A drag of the device picture along `path`.
    void DragDevice(std::vector<std::pair<QWidget*, QPoint>> path)
    {
        const QPoint centre = Form->AdapterPicture->rect().center();
        Move(Form->AdapterPicture, centre);
        ThenMoveAndRelease(std::move(path));
        Press(Form->AdapterPicture, centre);
    }

    // A drag of the entry at `row` along `path`: pressed near the row's
    // lower edge, active once the pointer is over the next row down.
    void DragEntry(int row, std::vector<std::pair<QWidget*, QPoint>> path)
    {
        const QPoint press = RowPoint(row) + QPoint(0, 5);
        Move(Rows(), press);
        Press(Rows(), press);
        ThenMoveAndRelease(std::move(path));
        Move(Rows(), press + QPoint(0, 6));
    }
};

TEST_F(RealDrag, TheDevicePictureOntoNewFileAsksForAName)
{
    Script.Names.push_back(std::nullopt);
    DragDevice({{Form->MainPanel, QPoint(60, 150)}, {Form->NewFileBox, Form->NewFileBox->rect().center()}});
    EXPECT_EQ(Questions(), std::vector<std::string>{NamePrompt});
    EXPECT_EQ(Form->EntryCount(), 3);
}

TEST_F(RealDrag, TheDevicePictureHighlightsTheEntryUnderItAndRefreshesIt)
{
    // Over empty list space first, where the list refuses, then onto Beta.
    Script.Answers.push_back(TAnswer::No);
    DragDevice({{Rows(), BelowRows()}, {Rows(), BelowRows() - QPoint(0, 10)}, {Rows(), RowPoint(1)}});
    EXPECT_EQ(Questions(), std::vector<std::string>{RefreshQuestion("Beta")});
    EXPECT_EQ(Form->HoveredEntry(), 1);
}

TEST_F(RealDrag, TheDevicePictureReleasedOverEmptyListSpaceStartsNothing)
{
    DragDevice({{Rows(), RowPoint(1)}, {Rows(), BelowRows()}});
    EXPECT_TRUE(Questions().empty());
}

TEST_F(RealDrag, TheDroppedEntryIsTheOneUnderThePointerWhenTheDragBegan)
{
    // Alpha is dragged across Gamma onto the waste bin; Alpha is deleted.
    Script.Answers.push_back(TAnswer::Yes);
    WriteFile(WorkDir / "Alpha.Sipura", "");
    DragEntry(0, {{Rows(), RowPoint(2)}, {Form->WasteBin, Form->WasteBin->rect().center()}});
    EXPECT_EQ(Questions(), std::vector<std::string>{DeleteQuestion("Alpha")});
    EXPECT_FALSE(Form->Dragging);
    ASSERT_EQ(Form->EntryCount(), 2);
    EXPECT_EQ(Form->EntryName(0), "Beta");
    EXPECT_EQ(Form->EntryName(1), "Gamma");
    EXPECT_FALSE(std::filesystem::exists(WorkDir / "Alpha.Sipura"));
}

TEST_F(RealDrag, AnEntryOntoTheDevicePictureIsWrittenToTheDevice)
{
    Script.Answers.push_back(TAnswer::No);
    DragEntry(2, {{Rows(), RowPoint(0)}, {Form->AdapterPicture, Form->AdapterPicture->rect().center()}});
    EXPECT_EQ(Questions(), std::vector<std::string>{SendQuestion("Gamma")});
    EXPECT_FALSE(Form->Dragging);
}

TEST_F(RealDrag, AnEntryOntoAnotherEntryOrNewFileIsRefused)
{
    DragEntry(1, {{Rows(), RowPoint(0)}});
    DragEntry(1, {{Form->NewFileBox, Form->NewFileBox->rect().center()}});
    EXPECT_TRUE(Questions().empty());
    EXPECT_FALSE(Form->Dragging);
    EXPECT_EQ(Form->EntryCount(), 3);
}

TEST_F(RealDrag, DragsFromElsewhereAreRefused)
{
    // Onto an entry, where the device picture would be taken: a drag in our
    // format from a stranger, and one from the device picture in another
    // format. Neither is the program's own gesture.
    QObject stranger;
    struct Case {
        QObject* Source;
        const char* Format;
    };
    for (const Case& c : {Case{&stranger, "application/x-dovrani-gesture"}, Case{Form->AdapterPicture, "text/plain"}}) {
        SCOPED_TRACE(c.Format);
        auto* data = new QMimeData;
        data->setData(c.Format, "x");
        auto* drag = new QDrag(c.Source);
        drag->setMimeData(data);
        Move(Rows(), RowPoint(0));
        Press(Rows(), RowPoint(0));
        ThenMoveAndRelease({{Rows(), RowPoint(1) - QPoint(0, 3)}, {Rows(), RowPoint(1)}});
        EXPECT_EQ(drag->exec(Qt::CopyAction | Qt::MoveAction), Qt::IgnoreAction);
    }
    EXPECT_TRUE(Questions().empty());
}

}  // namespace
