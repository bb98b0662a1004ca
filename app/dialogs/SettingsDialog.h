// The configuration dialog: the address of the adapter.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class TGradientButton;
class TGradientPanel;

class TSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsDialog(QWidget* parent = nullptr);
    ~TSettingsDialog() override;

    TGradientPanel* Banner;
    QLabel* AddressLabel;
    QLineEdit* AddressEdit;
    TGradientButton* OkButton;  // "&Ok": Enter, closes with the OK result
    TGradientButton* CancelButton;  // "&Cancel": Escape, closes with the Cancel result
    TGradientButton* ForgetButton;  // "Forget the saved password" of the configured address

protected:
    void showEvent(QShowEvent* event) override;
};

extern TSettingsDialog* SettingsDialog;
