// The help dialog.
#pragma once

#include <QDialog>

class QTextEdit;
class TXiButton;
class TXiPanel;

class TSipuraHelp : public QDialog {
    Q_OBJECT
public:
    explicit TSipuraHelp(QWidget* parent = nullptr);
    ~TSipuraHelp() override;

    QTextEdit* RichEdit1;
    TXiPanel* XiPanel1;
    TXiButton* XiButton1;  // "&Ok"

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitToText();
};

extern TSipuraHelp* SipuraHelp;
