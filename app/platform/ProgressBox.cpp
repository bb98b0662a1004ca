/*
 * Wraps a window-modal QProgressDialog for a long task: each Step sets its range and value, tells
 * the test watcher, and reports whether the task should go on.
 */
#include "platform/ProgressBox.h"

#include "platform/Platform.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

TProgressWatcher ProgressWatcher;

} // namespace

TProgressBox::TProgressBox(const std::string& label)
    : Dialog(std::make_unique<QProgressDialog>(ShownText(label), "Cancel", 0, 0,
                                               QApplication::activeWindow()))
{
    Dialog->setWindowTitle(ShownText(ApplicationTitle()));
    Dialog->setWindowModality(Qt::WindowModal);
    Dialog->setMinimumDuration(500);
    // Reaching the maximum must not reset or hide the box, so a final step still reads the cancel
    // state.
    Dialog->setAutoReset(false);
    Dialog->setAutoClose(false);
}

TProgressBox::~TProgressBox() = default;

bool TProgressBox::Step(std::size_t done, std::size_t total)
{
    // The dialog counts in int, so larger sizes are clamped to INT_MAX.
    const int most = static_cast<int>(std::min<std::size_t>(total, INT_MAX));
    if (Dialog->maximum() != most)
        Dialog->setMaximum(most);
    // A modal box takes the events that keep the window painting here.
    Dialog->setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
    // A watcher's false cancels the dialog, so the return below covers both ways of cancelling.
    if (ProgressWatcher && !ProgressWatcher(done, total))
        Dialog->cancel();
    return !Dialog->wasCanceled();
}

void SetProgressWatcher(TProgressWatcher watcher)
{
    ProgressWatcher = std::move(watcher);
}
