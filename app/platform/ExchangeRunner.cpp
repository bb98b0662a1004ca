/*
 * Runs a blocking device exchange on a worker thread while the window's thread spins a local
 * QEventLoop, so the window keeps painting and the status bar keeps counting bytes. Run and Wait
 * each hold a TRunning for as long as they last. It resets the counters, installs this object as
 * an application-wide event filter, shows the label and the button and starts the Ticker, and its
 * destructor undoes all of that even when an exception leaves. Cancel can be reached from the
 * button, Escape or closing the window. It stops Http, ends a Wait's loop with code 1 and emits
 * Cancelling.
 */
#include "platform/ExchangeRunner.h"

#include "device/DeviceError.h"
#include "device/DeviceHttp.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>

namespace {

// How often the progress text is brought up to date.
constexpr int TickMs = 200;

// The events by which a user starts something in a window.
bool IsGesture(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The label and button are children of the status bar and this object is a child of the window, so
// all of them go with it. Both stay hidden until a TRunning shows them.
TExchangeRunner::TExchangeRunner(QMainWindow* window, QStatusBar* statusBar, TDeviceHttp& http)
    : QObject(window), Window(window), Http(http)
{
    ProgressLabel = new QLabel(statusBar);
    ProgressLabel->hide();
    CancelButton = new QPushButton("Cancel", statusBar);
    CancelButton->setFocusPolicy(Qt::NoFocus);
    CancelButton->setMaximumHeight(17);
    CancelButton->hide();
    statusBar->addPermanentWidget(ProgressLabel);
    statusBar->addPermanentWidget(CancelButton);
    connect(CancelButton, &QPushButton::clicked, this, &TExchangeRunner::Cancel);

    Ticker.setInterval(TickMs);
    connect(&Ticker, &QTimer::timeout, this, &TExchangeRunner::ShowProgress);
    // The callback only stores into the atomic counters, so any thread may call it; the Ticker
    // reads them on this object's thread.
    Http.Progress = [this](std::uint64_t sent, std::uint64_t received) {
        Sent = sent;
        Received = received;
    };
}

// Set for an exchange or a wait, and undone on every way out.
class TExchangeRunner::TRunning {
public:
    explicit TRunning(TExchangeRunner& runner) : Runner(runner)
    {
        // The counters are zeroed before the first ShowProgress, so no count from an earlier
        // exchange flashes up.
        Runner.Sent = 0;
        Runner.Received = 0;
        Runner.Running = true;
        qApp->installEventFilter(&Runner);
        Runner.ShowProgress();
        Runner.ProgressLabel->show();
        Runner.CancelButton->show();
        Runner.Ticker.start();
    }
    ~TRunning()
    {
        Runner.Ticker.stop();
        Runner.CancelButton->hide();
        Runner.ProgressLabel->hide();
        qApp->removeEventFilter(&Runner);
        Runner.Running = false;
    }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

private:
    TExchangeRunner& Runner;
};

void TExchangeRunner::Run(const std::function<void()>& exchange)
{
    Http.Resume();
    TRunning running(*this);

    QEventLoop loop;
    std::exception_ptr error;
    // The worker captures loop and error by reference, which holds because join below waits for it
    // before either goes out of scope. The quit is queued to loop's thread, so it takes effect
    // even if the worker ends before exec has started.
    std::thread worker([&] {
        try {
            exchange();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // The exchange's exception reaches the caller as if it had been thrown here, and TRunning is
    // undone as it unwinds.
    if (error)
        std::rethrow_exception(error);
}

void TExchangeRunner::Wait(std::chrono::milliseconds span)
{
    TRunning running(*this);

    // The loop ends with 0 when the time is up, 1 when cancelled.
    QEventLoop loop;
    // With loop as the timer's context, a timer still pending when Wait returns early is dropped
    // with the loop.
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    Waiting = &loop;
    const int cancelled = loop.exec();
    Waiting = nullptr;
    if (cancelled)
        throw DeviceCancelled("The wait was cancelled");
}

void TExchangeRunner::Cancel()
{
    if (!Running)
        return;
    Http.Cancel();
    if (Waiting)
        Waiting->exit(1);
    emit Cancelling();
}

void TExchangeRunner::SetCountdown(const QString& text, std::chrono::steady_clock::time_point deadline)
{
    CountdownText = text;
    CountdownEnd = deadline;
}

void TExchangeRunner::ClearCountdown()
{
    CountdownText.clear();
}

TCredentialsProvider TExchangeRunner::OnOwnThread(TCredentialsProvider provider)
{
    return [this, provider](const TCredentialRequest& request) -> std::optional<TCredentials> {
        // A call already on this object's thread goes straight to provider, because a blocking
        // queued call to its own thread would never return.
        if (QThread::currentThread() == thread())
            return provider(request);
        std::optional<TCredentials> answer;
        std::exception_ptr error;
        // BlockingQueuedConnection holds the exchange's thread until provider has run here, so
        // answer and error on its stack are still alive when written. A thrown exception is
        // carried back and rethrown on the calling thread.
        QMetaObject::invokeMethod(
            this,
            [&] {
                try {
                    answer = provider(request);
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
        return answer;
    };
}

void TExchangeRunner::ShowProgress()
{
    const QLocale locale;
    const std::uint64_t sent = Sent, received = Received;
    QString text;
    if (!CountdownText.isEmpty()) {
        // Whole seconds, rounded up: the last second shows as 1 s.
        const auto left = std::chrono::ceil<std::chrono::seconds>(CountdownEnd - std::chrono::steady_clock::now());
        text = CountdownText + ": " + locale.toString(qlonglong(std::max<long long>(left.count(), 0))) + " s";
    }
    if (sent > 0)
        text += (text.isEmpty() ? "" : ", ") + locale.toString(qulonglong(sent)) + " bytes sent";
    if (received > 0)
        text += (text.isEmpty() ? "" : ", ") + locale.toString(qulonglong(received)) + " bytes received";
    ProgressLabel->setText(text);
}

// While an exchange runs, the window's gestures go nowhere; Escape cancels,
// and only the cancel button takes the mouse. Other windows (the login box)
// work as ever.
bool TExchangeRunner::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events for every object in the application, but holds back only widgets
    // inside Window, and only while something runs.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!Running || !widget || widget->window() != Window)
        return false;
    // Closing the window cancels instead, and the close is ignored so the window stays open while
    // the exchange unwinds.
    if (event->type() == QEvent::Close) {
        Cancel();
        event->ignore();
        return true;
    }
    if (!IsGesture(event->type()))
        return false;
    // Taken here, a key is no shortcut either.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as a KeyPress rather than fire a
        // shortcut. So Escape reaches the check below, and any other key is swallowed.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    if (widget == CancelButton && event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    return true;
}
