#include "Dovrani3.h"

#include "Platform.h"
#include "XiControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TSipuraHelp* SipuraHelp = nullptr;

namespace {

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
};

}  // namespace

TSipuraHelp::TSipuraHelp(QWidget* parent) : QDialog(parent)
{
    SipuraHelp = this;
    setWindowTitle("Help");
    setFont(FormFont(11));
    resize(338, 350);  // 346 by 377 outside

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setReadOnly(true);
    QPalette colours = RichEdit1->palette();
    colours.setColor(QPalette::Base, QColor(0xFF, 0xE1, 0xA4));
    RichEdit1->setPalette(colours);
    QStringList lines;
    for (const char* line : HelpLines)
        lines << QString::fromLatin1(line);
    RichEdit1->setPlainText(lines.join('\n'));

    XiPanel1 = new TXiPanel(csDesert, this);
    XiPanel1->setFixedHeight(53);
    XiButton1 = new TXiButton("&Ok", csNeoDesert, XiPanel1);
    XiButton1->setFixedSize(75, 25);
    XiButton1->setDefault(true);
    connect(XiButton1, &QPushButton::clicked, this, &QDialog::accept);

    // The button keeps its place 16 below the panel's top, 15 from its right.
    auto* buttonRow = new QHBoxLayout(XiPanel1);
    buttonRow->setContentsMargins(0, 16, 15, 0);
    buttonRow->addStretch();
    buttonRow->addWidget(XiButton1, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RichEdit1, 1);
    layout->addWidget(XiPanel1);
    FitToText();
}

// The dialog is made as large as its text needs, so that every line shows
// whole, without wrapping or scrolling, in whatever font stands in for the
// form font; it never gets smaller than laid out.
void TSipuraHelp::FitToText()
{
    RichEdit1->ensurePolished();
    std::unique_ptr<QTextDocument> unwrapped(RichEdit1->document()->clone());
    unwrapped->setDefaultFont(RichEdit1->font());
    unwrapped->setTextWidth(-1);
    const QSize text = unwrapped->size().toSize() + QSize(2, 2);  // rounding and the cursor
    const int frame = 2 * RichEdit1->frameWidth();
    resize(std::max(width(), text.width() + frame), std::max(height(), text.height() + frame + XiPanel1->height()));
}

TSipuraHelp::~TSipuraHelp()
{
    if (SipuraHelp == this)
        SipuraHelp = nullptr;
}

// "&Ok" has the focus each time the dialog opens.
void TSipuraHelp::showEvent(QShowEvent* event)
{
    XiButton1->setFocus();
    QDialog::showEvent(event);
}

// Enter presses "&Ok" and the close button closes; Escape does nothing.
void TSipuraHelp::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
