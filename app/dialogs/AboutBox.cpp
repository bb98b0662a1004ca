/*
 * Builds the About text from build-time macros and shows it in a modal message box with the device
 * picture and one OK button.
 */
#include "dialogs/AboutBox.h"

#include "platform/Pictures.h"

#include <QMessageBox>
#include <QPushButton>

std::string AboutText()
{
    // The macros must expand to string literals, which the compiler joins into one.
    return "Dovrani " DOVRANI_VERSION " (" DOVRANI_RELEASE_DATE ")\n"
           "Keeps and restores the configuration of Sipura VoIP adapters.\n"
           "\n"
           "Licence: " DOVRANI_LICENSE_NAME "\n"
           "Contact: " DOVRANI_CONTACT;
}

void ShowAboutBox(QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle("About Dovrani");
    // The contact's address is in angle brackets: plain text, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(AboutText().c_str()));
    box.setIconPixmap(DevicePicture());
    // OK is both the default and the escape button, so Enter and Esc each close the box.
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText("OK");
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}
