/*
 * Builds the login box and runs it modally. LoginBox either hands the request to a set answerer or
 * shows a TLoginDialog, returning its Answer only on acceptance. The dialog is filled once, in its
 * constructor, from the TLoginRequest: its flags show or hide the refusal, plain-text and remember
 * notes and enable the keyring box, and Answer reads the edits back afterwards. Text passes
 * between std::string and QString through the local 8-bit encoding in both directions.
 */
#include "dialogs/LoginDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Empty by default; while it holds a callable, LoginBox returns that callable's answer and never
// builds the dialog.
TLoginAnswerer LoginAnswerer;

}  // namespace

std::optional<TLoginAnswer> LoginBox(const TLoginRequest& request)
{
    // Constructed before either branch, so it lives until LoginBox returns, whichever path is
    // taken.
    TArrowCursor arrow;
    if (LoginAnswerer)
        return LoginAnswerer(request);

    TLoginDialog dialog(request);
    // Any result other than Accepted, such as Cancel, Escape or closing the window, yields no
    // answer.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

void SetLoginAnswerer(TLoginAnswerer answerer)
{
    // Moving in an empty function clears the hook, so later calls show the dialog again.
    LoginAnswerer = std::move(answerer);
}

namespace {

QString ToQt(const std::string& text)
{
    // The size is passed explicitly, so all bytes of the std::string are converted, embedded null
    // bytes included.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text)
{
    // Uses the same local 8-bit encoding as ToQt, so the edits' text comes back in the encoding
    // the request's strings used.
    return text.toLocal8Bit().toStdString();
}

QLabel* PlainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);  // addresses and realms come from outside
    // Word wrap lets a long address, realm or reason break onto further lines.
    label->setWordWrap(true);
    return label;
}

QString PromptText(const TLoginRequest& request)
{
    // Example: Address "host1" and Realm "admin" give: The adapter at host1 asks for a login to
    // "admin". With an empty realm the quoted part is left out and the sentence ends after
    // "login".
    QString text = "The adapter at " + ToQt(request.Address) + " asks for a login";
    if (!request.Realm.empty())
        text += " to \"" + ToQt(request.Realm) + "\"";
    return text + ".";
}

}  // namespace

TLoginDialog::TLoginDialog(const TLoginRequest& request, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Login");

    Prompt = PlainLabel(PromptText(request));
    Refusal = PlainLabel("The adapter refused the user name or password.");
    // Visibility is decided here from the request alone; nothing else in the dialog changes it.
    Refusal->setVisible(request.Refused);
    PlainTextNote = PlainLabel("The adapter now asks for a plain-text login: "
                               "the password would cross the network readable.");
    PlainTextNote->setVisible(request.PlainText);

    UserEdit = new QLineEdit(ToQt(request.User));
    PasswordEdit = new QLineEdit;
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    fields->addRow("&User name", UserEdit);
    fields->addRow("&Password", PasswordEdit);

    RememberBox = new QCheckBox("Remember the password in the keyring");
    // A disabled box still reports its checked state, so Answer also tests isEnabled before
    // setting Remember.
    RememberBox->setEnabled(request.CanRemember);
    // The request's reason is put in front of the fixed sentence, separated by a colon.
    RememberNote = PlainLabel(ToQt(request.WhyNotRemember)
                              + ": the password is kept only until Dovrani ends.");
    RememberNote->setVisible(!request.CanRemember);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Overrides the standard buttons' platform-provided texts; OK is also made the default, so
    // Enter accepts.
    Buttons->button(QDialogButtonBox::Ok)->setText("OK");
    Buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    Buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    layout->addWidget(Refusal);
    layout->addWidget(PlainTextNote);
    layout->addLayout(fields);
    layout->addWidget(RememberBox);
    layout->addWidget(RememberNote);
    layout->addWidget(Buttons);
    setMinimumWidth(320);

    // The password field gets the initial focus, so typing starts there even when UserEdit was
    // prefilled from the request.
    PasswordEdit->setFocus();
}

TLoginAnswer TLoginDialog::Answer() const
{
    // Both fields are returned exactly as typed, without trimming.
    return TLoginAnswer{FromQt(UserEdit->text()), FromQt(PasswordEdit->text()),
                        RememberBox->isEnabled() && RememberBox->isChecked()};
}
