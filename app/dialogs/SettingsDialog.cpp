#include "Dovrani2.h"

#include "Platform.h"
#include "XiControls.h"

#include <QLabel>
#include <QLineEdit>

TConfig* Config = nullptr;

TConfig::TConfig(QWidget* parent) : QDialog(parent)
{
    Config = this;
    setWindowTitle("Configuration");
    setFont(FormFont(11));
    setFixedSize(372, 149);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    XiPanel1 = new TXiPanel(csSky, this);
    XiPanel1->setGeometry(rect());

    // Made in tab order: the edit box first.
    Edit1 = new QLineEdit(XiPanel1);
    Edit1->setGeometry(168, 40, 161, 21);
    Label1 = new QLabel("IP address of your Sipura", XiPanel1);
    Label1->adjustSize();
    Label1->setBuddy(Edit1);
    // At (34, 44), unless a wide font would run the text into the edit box.
    Label1->move(qMin(34, Edit1->x() - 4 - Label1->width()), 44);

    XiButton1 = new TXiButton("&Ok", csNeoSky, XiPanel1);
    XiButton1->setGeometry(160, 96, 75, 25);
    XiButton1->setDefault(true);
    connect(XiButton1, &QPushButton::clicked, this, &QDialog::accept);

    XiButton2 = new TXiButton("&Cancel", csNeoSky, XiPanel1);
    XiButton2->setGeometry(256, 96, 75, 25);
    XiButton2->setAutoDefault(false);
    connect(XiButton2, &QPushButton::clicked, this, &QDialog::reject);

    // Under the address it belongs to; what it does is the main window's.
    XiButton3 = new TXiButton("Forget the saved password", csNeoSky, XiPanel1);
    XiButton3->setGeometry(168, 66, 161, 23);
    XiButton3->setAutoDefault(false);
}

// The edit box has the focus each time the dialog opens.
void TConfig::showEvent(QShowEvent* event)
{
    Edit1->setFocus();
    QDialog::showEvent(event);
}

TConfig::~TConfig()
{
    if (Config == this)
        Config = nullptr;
}
