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

#include <cstring>
#include <iostream>
#include <memory>

int main(int argc, char* argv[])
{
    // Answered without a display, before the window starts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "dovrani " DOVRANI_VERSION << std::endl;
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "usage: dovrani [--version] [--help]\n\n"
                         "Keeps named copies (entries, files NAME.Sipura in the working directory) of a Sipura\n"
                         "adapter's configuration and writes them back; every command is a drag in its window\n"
                         "(F1 there for help). dovrani-cli does the same from a shell.\n";
            return 0;
        }
    }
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
