// The login box: an adapter whose administration is locked asks for a user
// name and password.
#pragma once

#include "Platform.h"

#include <QDialog>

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
    QLineEdit* UserEdit;
    QLineEdit* PasswordEdit;
    QCheckBox* RememberBox;
    QLabel* RememberNote;   // why the password can't be remembered, when it can't
    QDialogButtonBox* Buttons;
};
