/*
 * Builds the help window: a read-only text pane over a gradient banner that holds the Ok button,
 * with the text taken line by line from a fixed array. The constructor records the dialog in the
 * global HelpDialog pointer, and the destructor clears that pointer only while it still points at
 * this dialog. Once the layout is built, FitToText enlarges the window until every line shows
 * without wrapping, and each show gives the Ok button the focus.
 */
#include "dialogs/HelpDialog.h"

#include "platform/Platform.h"
#include "platform/GradientControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Points at the most recently constructed help dialog, and becomes null when the dialog it points
// at is destroyed.
THelpDialog* HelpDialog = nullptr;

namespace {

// Each element is one line of the help, read as Latin-1 and joined with newlines; trailing spaces
// inside the strings are kept, and the empty elements give the blank lines between paragraphs.
const char* const HelpLines[] = {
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
    "",
    "To refresh an entry, drop the Sipura image on it; to delete an entry, ",
    "drag the entry and drop it on the waste bin. Each asks first.",
    "",
    "Without the mouse: every command is in the Entry menu (Alt+E) and in ",
    "an entry's context menu (right click, or the Menu key):",
    "    New from Adapter...      Ctrl+N (or Enter on \"New File\")",
    "    Refresh from Adapter     Ctrl+R",
    "    Write to Adapter...      Ctrl+U",
    "    Delete                   Delete",
    "    Compare with adapter, Compare with..., Versions...",
    "    Rename...                F2",
    "    Reload List              F5",
    "The Options menu (Alt+O) holds Configuration, Help (F1), ",
    "Deleted entries... and Exit; Help (Alt+H) > About Dovrani names the ",
    "version and the licence. Tab moves between the list, the waste bin, ",
    "the Sipura image and \"New File\". Escape closes every box and ends a ",
    "running exchange with the Sipura.",
    "",
    "Keys and menus act on the chosen entry (click it, or the arrow keys).",
    "A router's own page holds its network settings only: for the telephone ",
    "settings set Page to /admin/voice/advanced (Options > Configuration).",
    "Versions... and Deleted entries... bring back what an entry held; ",
    "Deleted entries... can also remove one for good.",
    "Export/Import Provisioning Profile write an entry as settings by name.",
    "The Adapters menu (Alt+A) holds the first nine adapters of ",
    "Adapters.list (Ctrl+1 to Ctrl+9) and All Adapters..., a table of them ",
    "all to sort, filter, edit in place (F2) and act on; it backs them ",
    "all up (Ctrl+B), applies a profile's settings to many at once ",
    "(previewed, asked once, checked), upgrades their firmware in waves and ",
    "finds adapters on the network.",
    "dovrani-cli does the same from a shell (man dovrani-cli).",
};

}  // namespace

THelpDialog::THelpDialog(QWidget* parent) : QDialog(parent)
{
    HelpDialog = this;
    setWindowTitle("Help");
    setFont(FormFont(11));
    resize(338, 350);  // 346 by 377 outside

    HelpText = new QTextEdit(this);
    HelpText->setReadOnly(true);
    QPalette colours = HelpText->palette();
    // Only the palette's Base role is changed, so the pane's background colour changes and its
    // text colour stays as the copied palette had it.
    colours.setColor(QPalette::Base, QColor(0xFF, 0xE1, 0xA4));
    HelpText->setPalette(colours);
    QStringList lines;
    for (const char* line : HelpLines)
        lines << QString::fromLatin1(line);
    HelpText->setPlainText(lines.join('\n'));

    Banner = new TGradientPanel(csDesert, this);
    // This fixed height is the amount FitToText adds below the text.
    Banner->setFixedHeight(53);
    OkButton = new TGradientButton("&Ok", csNeoDesert, Banner);
    OkButton->setFixedSize(75, 25);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    // The button keeps its place 16 below the panel's top, 15 from its right.
    auto* buttonRow = new QHBoxLayout(Banner);
    buttonRow->setContentsMargins(0, 16, 15, 0);
    buttonRow->addStretch();
    buttonRow->addWidget(OkButton, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(HelpText, 1);
    layout->addWidget(Banner);
    // FitToText runs last, once the text, the banner and the fonts are all in place, because it
    // measures them.
    FitToText();
}

// The dialog is made as large as its text needs, so that every line shows
// whole, without wrapping or scrolling, in whatever font stands in for the
// form font; it never gets smaller than laid out.
void THelpDialog::FitToText()
{
    // Polishing first makes the measured font the one the widget will actually use.
    HelpText->ensurePolished();
    std::unique_ptr<QTextDocument> unwrapped(HelpText->document()->clone());
    unwrapped->setDefaultFont(HelpText->font());
    // A text width of -1 turns off wrapping, so the clone's size is the width of its longest line
    // by the height of all its lines.
    unwrapped->setTextWidth(-1);
    const QSize text = unwrapped->size().toSize() + QSize(2, 2);  // rounding and the cursor
    const int frame = 2 * HelpText->frameWidth();
    // The frame width is counted on both sides, and the banner's height is added below the text;
    // std::max keeps each dimension from going below the 338 by 350 set earlier.
    resize(std::max(width(), text.width() + frame), std::max(height(), text.height() + frame + Banner->height()));
}

THelpDialog::~THelpDialog()
{
    // A later help dialog may have replaced the pointer, so this dialog clears it only when it
    // still holds this dialog.
    if (HelpDialog == this)
        HelpDialog = nullptr;
}

// "&Ok" has the focus each time the dialog opens.
void THelpDialog::showEvent(QShowEvent* event)
{
    // The focus is set on every show, not just the first, so the button has it each time the
    // dialog opens.
    OkButton->setFocus();
    QDialog::showEvent(event);
}
