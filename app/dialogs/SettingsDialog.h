// The configuration dialog: the address of the adapter and the path of its
// page.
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
    QLabel* PageLabel;
    QLineEdit* PageEdit;  // "Page": where the adapter's page is
    TGradientButton* OkButton;  // "&Ok": Enter, closes with the OK result
    TGradientButton* CancelButton;  // "&Cancel": Escape, closes with the Cancel result
    TGradientButton* ForgetButton;  // "Forget the saved password" of the configured address

protected:
    void showEvent(QShowEvent* event) override;
};

extern TSettingsDialog* SettingsDialog;
