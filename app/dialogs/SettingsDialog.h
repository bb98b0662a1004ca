// The configuration dialog: the address of the adapter and the path of its
// page.
#pragma once

#include <QDialog>

#include <functional>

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
    QLabel* ProblemLabel;  // why the text typed can't be taken, under the fields; hidden when none

    // Asked when OK is pressed: returns whether the text typed can be taken.
    // When it can't, the dialog stays open with the text as typed and the
    // reason shown (ShowProblem). Unset: OK closes the dialog.
    std::function<bool()> CheckInput;
    // Shows `reason` under the fields and gives `field` the focus; an empty
    // reason hides it.
    void ShowProblem(QWidget* field, const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
};

extern TSettingsDialog* SettingsDialog;
