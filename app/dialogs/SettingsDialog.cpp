/*
 * Builds the configuration dialog from absolutely positioned widgets on a gradient panel that
 * fills the window, and publishes the instance through the SettingsDialog global. OK asks the
 * optional CheckInput callback and closes only when it agrees. ShowProblem sets the reason text,
 * resizes the fixed-size window to fit it and focuses the given field. Each show clears any
 * earlier problem and puts the focus back on the address box. The destructor clears the global
 * only if it still points at this instance.
 */
#include "dialogs/SettingsDialog.h"

#include "platform/Platform.h"
#include "platform/GradientControls.h"

#include <QLabel>
#include <QLineEdit>

TSettingsDialog* SettingsDialog = nullptr;

TSettingsDialog::TSettingsDialog(QWidget* parent) : QDialog(parent)
{
    // The most recently constructed dialog replaces any earlier one in the global.
    SettingsDialog = this;
    setWindowTitle("Configuration");
    setFont(FormFont(11));
    // 372 by 177 is the base size; ShowProblem returns to it whenever no problem is shown.
    setFixedSize(372, 177);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    Banner = new TGradientPanel(csSky, this);
    // The panel parents every control, so it must be resized along with the dialog, as ShowProblem
    // does.
    Banner->setGeometry(rect());

    // Made in tab order: the edit box first.
    AddressEdit = new QLineEdit(Banner);
    AddressEdit->setGeometry(168, 40, 161, 21);
    AddressLabel = new QLabel("IP address of your Sipura", Banner);
    AddressLabel->adjustSize();
    AddressLabel->setBuddy(AddressEdit);
    // At (34, 44), unless a wide font would run the text into the edit box.
    AddressLabel->move(qMin(34, AddressEdit->x() - 4 - AddressLabel->width()), 44);

    PageEdit = new QLineEdit(Banner);
    PageEdit->setGeometry(168, 68, 161, 21);
    PageLabel = new QLabel("Page", Banner);
    PageLabel->adjustSize();
    PageLabel->setBuddy(PageEdit);
    // The same rule as for the address label: with a label 150 pixels wide, 168 - 4 - 150 = 14 is
    // below 34, so the label starts at x 14.
    PageLabel->move(qMin(34, PageEdit->x() - 4 - PageLabel->width()), 72);

    OkButton = new TGradientButton("&Ok", csNeoSky, Banner);
    OkButton->setGeometry(160, 124, 75, 25);
    OkButton->setDefault(true);
    // Passing this as the context ties the lambda to the dialog's lifetime, so the connection ends
    // when the dialog is destroyed.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (!CheckInput || CheckInput())
            accept();
    });

    CancelButton = new TGradientButton("&Cancel", csNeoSky, Banner);
    CancelButton->setGeometry(256, 124, 75, 25);
    // Only OK is the default; turning off auto-default keeps Cancel, and Forget below, from taking
    // Enter when they have the focus.
    CancelButton->setAutoDefault(false);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Under the address it belongs to; what it does is the main window's.
    ForgetButton = new TGradientButton("Forget the saved password", csNeoSky, Banner);
    ForgetButton->setGeometry(168, 94, 161, 23);
    ForgetButton->setAutoDefault(false);

    // The dialog grows to show it, and shrinks back once it is gone.
    ProblemLabel = new QLabel(Banner);
    ProblemLabel->setTextFormat(Qt::PlainText);
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setForegroundRole(QPalette::BrightText);
    QPalette problemColours = ProblemLabel->palette();
    // Dark red text, set through BrightText because the label's foreground role was switched to it
    // above.
    problemColours.setColor(QPalette::BrightText, QColor(0xA0, 0x00, 0x00));
    ProblemLabel->setPalette(problemColours);
    ProblemLabel->hide();
}

void TSettingsDialog::ShowProblem(QWidget* field, const QString& reason)
{
    ProblemLabel->setText(reason);
    // The text is set even when empty, so the accessible name stays in step with what is shown.
    ProblemLabel->setVisible(!reason.isEmpty());
    ProblemLabel->setAccessibleName(reason);
    int height = 177;
    if (!reason.isEmpty()) {
        // The label spans the dialog width minus the 34-pixel margin on each side: 372 - 68 = 304
        // pixels.
        const int width = 372 - 2 * 34;
        const int textHeight = ProblemLabel->heightForWidth(width);
        ProblemLabel->setGeometry(34, 156, width, textHeight);
        // Example: a reason that wraps to 30 pixels at width 304 gives 156 + 30 + 10 = 196, so the
        // dialog grows from 177 to 196. The label starts at y 156, below the buttons, which end at
        // 124 + 25 = 149.
        height = 156 + textHeight + 10;
    }
    setFixedSize(372, height);
    // The problem label is a child of Banner; if the panel kept its old size, the grown part would
    // clip the label.
    Banner->setGeometry(rect());
    if (field != nullptr) {
        field->setFocus();
        // Selecting the whole text lets the user retype the rejected value at once; other widget
        // kinds only get the focus.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
}

// The edit box has the focus each time the dialog opens.
void TSettingsDialog::showEvent(QShowEvent* event)
{
    // Clears a problem left from the last time the dialog was open, restoring the base height
    // before the window appears.
    ShowProblem(nullptr, QString());
    AddressEdit->setFocus();
    QDialog::showEvent(event);
}

TSettingsDialog::~TSettingsDialog()
{
    // Checked so that destroying an older dialog does not clear the pointer to a newer one.
    if (SettingsDialog == this)
        SettingsDialog = nullptr;
}
