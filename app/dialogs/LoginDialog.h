// The login box: an adapter whose administration is locked asks for a user
// name and password.
#pragma once

#include "platform/Platform.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

// What the login box shows: which adapter asks, the user name to start with,
// whether the adapter refused the last try, and whether the password can be
// remembered in the keyring (with the reason when it can't).
struct TLoginRequest {
    std::string Address;
    std::string Realm;
    std::string User;
    bool Refused = false;
    bool CanRemember = false;
    std::string WhyNotRemember;
    // The login known for the address was kept for Digest, and the adapter
    // now asks for Basic, which sends the password readable.
    bool PlainText = false;
};

// What the user gave: the password only ever lives in memory here.
struct TLoginAnswer {
    std::string User;
    std::string Password;
    bool Remember = false;
};

// Shows the modal login box; OK returns what was typed, Cancel, Escape or
// closing the box return nothing.
std::optional<TLoginAnswer> LoginBox(const TLoginRequest& request);

// Test hook, as SetBoxAnswerer: while set, the login box is not shown and
// the answerer's answer is the user's.
using TLoginAnswerer = std::function<std::optional<TLoginAnswer>(const TLoginRequest&)>;
void SetLoginAnswerer(TLoginAnswerer answerer);

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class TLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLoginDialog(const TLoginRequest& request, QWidget* parent = nullptr);

    // What the user typed and chose.
    TLoginAnswer Answer() const;

    QLabel* Prompt;         // which adapter asks, and for which realm
    QLabel* Refusal;        // shown when the adapter refused the last try
    QLabel* PlainTextNote;  // shown when the adapter now asks for a plain-text login
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QCheckBox* RememberBox;
    QLabel* RememberNote;   // why the password can't be remembered, when it can't
    QDialogButtonBox* Buttons;
};
