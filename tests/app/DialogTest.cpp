// The configuration and help dialogs as the user sees them.
#include "WindowFixture.h"
#include "platform/GradientControls.h"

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
    EXPECT_EQ(SettingsDialog->windowTitle(), "Configuration");
    EXPECT_EQ(SettingsDialog->size(), QSize(372, 177));
    // Equal minimum and maximum sizes mean the dialog can't be resized, which is why exact pixel
    // geometry can be checked below.
    EXPECT_EQ(SettingsDialog->minimumSize(), SettingsDialog->maximumSize());
    EXPECT_EQ(SettingsDialog->AddressLabel->text(), "IP address of your Sipura");
    EXPECT_EQ(SettingsDialog->AddressLabel->y(), 44);
    // The label's left edge is only bounded, and its right edge only has to end before the edit
    // starts, so the label may shift with the font as long as it never overlaps the edit.
    EXPECT_LE(SettingsDialog->AddressLabel->x(), 34);
    EXPECT_LT(SettingsDialog->AddressLabel->geometry().right(), SettingsDialog->AddressEdit->x());
    EXPECT_EQ(SettingsDialog->AddressEdit->geometry().topLeft(), QPoint(168, 40));
    EXPECT_EQ(SettingsDialog->AddressEdit->width(), 161);
    EXPECT_EQ(SettingsDialog->PageLabel->text(), "Page");
    EXPECT_EQ(SettingsDialog->PageLabel->buddy(), SettingsDialog->PageEdit);
    EXPECT_EQ(SettingsDialog->PageEdit->geometry(), QRect(168, 68, 161, 21));
    EXPECT_EQ(SettingsDialog->OkButton->text(), "&Ok");
    EXPECT_EQ(SettingsDialog->OkButton->geometry(), QRect(160, 124, 75, 25));
    // Being the default button, Ok is the one the Return key presses anywhere in the dialog.
    EXPECT_TRUE(SettingsDialog->OkButton->isDefault());
    EXPECT_EQ(SettingsDialog->CancelButton->text(), "&Cancel");
    EXPECT_EQ(SettingsDialog->CancelButton->geometry(), QRect(256, 124, 75, 25));
}

TEST_F(Dialogs, HelpShowsItsLinesAndOkEnterEscapeOrCloseEndIt)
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
    EXPECT_EQ(HelpDialog->windowTitle(), "Help");
    // The lines above come first; those after them cover the other drags,
    // the menus and the keys.
    const QString help = HelpDialog->HelpText->toPlainText();
    // The original lines must come first and be followed by an empty line, so the added text
    // starts a new paragraph; on failure the whole help text is printed.
    EXPECT_TRUE(help.startsWith(lines.join('\n') + "\n\n")) << help.toStdString();
    // Each phrase only has to appear somewhere in the help; their order and place are not checked.
    for (const char* covered : {"waste bin", "Entry menu", "Ctrl+N", "Ctrl+R", "Ctrl+U", "Delete", "F2", "F5", "F1",
                                "Versions", "Compare with adapter", "Escape", "Tab", "chosen entry",
                                "/admin/voice/advanced", "Provisioning Profile", "dovrani-cli", "About Dovrani",
                                "for good"})
        EXPECT_TRUE(help.contains(covered)) << covered;
    EXPECT_TRUE(HelpDialog->HelpText->isReadOnly());
    EXPECT_EQ(HelpDialog->OkButton->text(), "&Ok");

    // Each closer is one way of ending the dialog, and each one is tried in its own round below.
    const std::function<void(QWidget*)> closers[] = {
        [](QWidget*) { QTest::keyClick(HelpDialog->OkButton, Qt::Key_Return); },
        [](QWidget*) { HelpDialog->OkButton->click(); },
        [](QWidget* dialog) { dialog->close(); },
        [](QWidget*) { QTest::keyClick(HelpDialog->OkButton, Qt::Key_Escape); },
        [](QWidget*) { QTest::keyClick(HelpDialog->HelpText, Qt::Key_Escape); },
    };
    for (const auto& closer : closers) {
        // The closer runs from inside this handler while the dialog is open, so once trigger
        // returns the dialog must already be hidden.
        OnNextModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog, HelpDialog);
            // Ok must hold the focus each time the dialog opens, not whatever widget the previous
            // round's closer left focused.
            EXPECT_EQ(HelpDialog->focusWidget(), HelpDialog->OkButton);
            closer(dialog);
        });
        Form->HelpAction->trigger();
        EXPECT_FALSE(HelpDialog->isVisible());
    }
}

// Every line of the help shows whole in the dialog as it opens: none is
// wrapped, none is below the visible area, nothing scrolls.
TEST_F(Dialogs, HelpShowsEveryLineWithoutScrolling)
{
    Start();
    HelpDialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(HelpDialog));
    QTextEdit* text = HelpDialog->HelpText;
    EXPECT_GE(HelpDialog->width(), 338);
    EXPECT_GE(HelpDialog->height(), 350);
    // A scroll bar maximum of 0 means the content fits in the viewport on that axis.
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    // Block rectangles are in document coordinates; they match viewport coordinates only because
    // nothing is scrolled, as checked above.
    const int visibleBottom = text->viewport()->height();
    int blocks = 0;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next(), ++blocks) {
        SCOPED_TRACE(block.text().toStdString());
        // A single layout line per block means that block was not wrapped.
        EXPECT_EQ(block.layout()->lineCount(), 1);
        EXPECT_LE(text->document()->documentLayout()->blockBoundingRect(block).bottom(), visibleBottom);
    }
    // Empty paragraphs count as blocks too, so adding or removing any help line changes this
    // count.
    EXPECT_EQ(blocks, 52);
    HelpDialog->hide();
}

}  // namespace
