// The help dialog.
#pragma once

#include <QDialog>

class QTextEdit;
class TGradientButton;
class TGradientPanel;

class THelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit THelpDialog(QWidget* parent = nullptr);
    ~THelpDialog() override;

    QTextEdit* HelpText;
    TGradientPanel* Banner;
    TGradientButton* OkButton;  // "&Ok"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToText();
};

// A global pointer to the help dialog, declared extern, so its single definition lives in another
// translation unit and every includer shares it.
extern THelpDialog* HelpDialog;
