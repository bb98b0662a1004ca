// Program start: the application, then the main window, the configuration
// dialog and the help dialog, in that order; the event loop; and after it the
// windows are destroyed, the main window's destroy handler writing the
// settings. Errors in any handler reach the standard error report.
#include "window/MainWindow.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/HelpDialog.h"
#include "platform/Pictures.h"
#include "platform/Platform.h"

#include <QIcon>

#include <memory>

int main(int argc, char* argv[])
{
    SetUpProcess();
    TApplication application(argc, argv);
    // Ties the window to the installed menu entry and its icon.
    TApplication::setDesktopFileName("invalid.dovrani.Dovrani");
    TApplication::setWindowIcon(QIcon::fromTheme("invalid.dovrani.Dovrani", QIcon(DevicePicture())));

    std::unique_ptr<TMainWindow> form1;
    std::unique_ptr<TSettingsDialog> config;
    std::unique_ptr<THelpDialog> help;
    RunHandler([&] {
        form1 = std::make_unique<TMainWindow>();
        config = std::make_unique<TSettingsDialog>();
        help = std::make_unique<THelpDialog>();
    });
    if (!form1)
        return 1;
    form1->show();
    const int code = application.exec();

    // The last made is destroyed first.
    help.reset();
    config.reset();
    form1.reset();
    return code;
}
