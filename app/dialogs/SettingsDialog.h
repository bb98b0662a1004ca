// The configuration dialog: the address of the adapter.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class TXiButton;
class TXiPanel;

class TConfig : public QDialog {
    Q_OBJECT
public:
    explicit TConfig(QWidget* parent = nullptr);
    ~TConfig() override;

    TXiPanel* XiPanel1;
    QLabel* Label1;
    QLineEdit* Edit1;
    TXiButton* XiButton1;  // "&Ok": Enter, closes with the OK result
    TXiButton* XiButton2;  // "&Cancel": Escape, closes with the Cancel result
    TXiButton* XiButton3;  // "Forget the saved password" of the configured address

protected:
    void showEvent(QShowEvent* event) override;
};

extern TConfig* Config;
