// The configuration and help dialogs as the user sees them.
#include "WindowFixture.h"
#include "XiControls.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace {

using Dialogs = WindowFixture;

TEST_F(Dialogs, ConfigurationDialogLayout)
{
    Start();
    EXPECT_EQ(Config->windowTitle(), "Configuration");
    EXPECT_EQ(Config->size(), QSize(372, 149));
    EXPECT_EQ(Config->minimumSize(), Config->maximumSize());
    EXPECT_EQ(Config->Label1->text(), "IP address of your Sipura");
    EXPECT_EQ(Config->Label1->y(), 44);
    EXPECT_LE(Config->Label1->x(), 34);
    EXPECT_LT(Config->Label1->geometry().right(), Config->Edit1->x());
    EXPECT_EQ(Config->Edit1->geometry().topLeft(), QPoint(168, 40));
    EXPECT_EQ(Config->Edit1->width(), 161);
    EXPECT_EQ(Config->XiButton1->text(), "&Ok");
    EXPECT_EQ(Config->XiButton1->geometry(), QRect(160, 96, 75, 25));
    EXPECT_TRUE(Config->XiButton1->isDefault());
    EXPECT_EQ(Config->XiButton2->text(), "&Cancel");
    EXPECT_EQ(Config->XiButton2->geometry(), QRect(256, 96, 75, 25));
}

TEST_F(Dialogs, HelpShowsItsTwentyLinesAndOnlyOkEnterOrCloseEndIt)
{
    Start();
    const QStringList lines = {
        "This is a simple configuration saver tool.",
        "",
        "It was written for the Sipura SPA 3000 but will probably work for the ",
        "2000 too.",
        "",
        "To use the tool, drag and drop the appropriate items.",
        "",
        "To create a new entry (which saves the current configuration into it), ",
        "drag the Sipura image and drop it on the \"New File\" box.",
        "",
        "To copy the current Sipura configuration to an existing entry, drag the ",
        "Sipura image and drop it on the item you wish to save it to.",
        "",
        "To write an existing entry to the Sipura, drag the entry and drop it on ",
        "the Sipura image.",
        "",
        "NOTE:",
        "Your passwords are NOT saved to the configuration file. If you factory ",
        "reset your Sipura, then load a configuration, you will need to go into ",
        "your web browser and re-enter your passwords.",
    };
    EXPECT_EQ(SipuraHelp->windowTitle(), "Help");
    EXPECT_EQ(SipuraHelp->RichEdit1->toPlainText(), lines.join('\n'));
    EXPECT_TRUE(SipuraHelp->RichEdit1->isReadOnly());
    EXPECT_EQ(SipuraHelp->XiButton1->text(), "&Ok");

    const std::function<void(QWidget*)> closers[] = {
        [](QWidget*) { QTest::keyClick(SipuraHelp->XiButton1, Qt::Key_Return); },
        [](QWidget*) { SipuraHelp->XiButton1->click(); },
        [](QWidget* dialog) { dialog->close(); },
    };
    for (const auto& closer : closers) {
        bool escapeKeptItOpen = false;
        OnNextModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog, SipuraHelp);
            EXPECT_EQ(SipuraHelp->focusWidget(), SipuraHelp->XiButton1);
            QTest::keyClick(SipuraHelp->XiButton1, Qt::Key_Escape);
            QTest::keyClick(SipuraHelp->RichEdit1, Qt::Key_Escape);
            escapeKeptItOpen = dialog->isVisible();
            closer(dialog);
        });
        Form->Help1->trigger();
        EXPECT_TRUE(escapeKeptItOpen);
        EXPECT_FALSE(SipuraHelp->isVisible());
    }
}

// Every line of the help shows whole in the dialog as it opens: none is
// wrapped, none is below the visible area, nothing scrolls.
TEST_F(Dialogs, HelpShowsEveryLineWithoutScrolling)
{
    Start();
    SipuraHelp->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(SipuraHelp));
    QTextEdit* text = SipuraHelp->RichEdit1;
    EXPECT_GE(SipuraHelp->width(), 338);
    EXPECT_GE(SipuraHelp->height(), 350);
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    const int visibleBottom = text->viewport()->height();
    int blocks = 0;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next(), ++blocks) {
        SCOPED_TRACE(block.text().toStdString());
        EXPECT_EQ(block.layout()->lineCount(), 1);
        EXPECT_LE(text->document()->documentLayout()->blockBoundingRect(block).bottom(), visibleBottom);
    }
    EXPECT_EQ(blocks, 20);
    SipuraHelp->hide();
}

}  // namespace
