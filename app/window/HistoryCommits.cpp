// The window's commits to the folder's History.git: after each command that
// may have kept states, the folder is committed (nothing is made when it is
// as the newest commit holds it) and pushed, on a thread of the pool so that
// a slow remote never holds the window. A failure is added to the status
// line; the commits wait for the next command.
#include "window/MainWindow.h"

#include "git/HistoryCommit.h"
#include "git/HistoryPush.h"
#include "git/HistoryRepository.h"
#include "text/Printable.h"

#include <QPointer>
#include <QThreadPool>

void TMainWindow::CommitHistory(const std::string& what, std::optional<std::size_t> ofAdapters)
{
    if (!HasHistoryRepository("."))
        return;
    QPointer<TMainWindow> window(this);
    const THistoryTitle title{what, ofAdapters};
    QThreadPool::globalInstance()->start([window, title] {
        std::string failure;
        try {
            CommitFolder(".", title);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        try {
            PushHistory(".");
        } catch (const std::exception& e) {
            failure += (failure.empty() ? "" : "; ") + std::string(e.what());
        }
        if (failure.empty())
            return;
        QMetaObject::invokeMethod(
            window.data(),
            [window, failure] {
                if (window)
                    window->SetStatusText(window->StatusText() + " \xE2\x80\x94 history: " + Printable(failure));
            },
            Qt::QueuedConnection);
    });
}
