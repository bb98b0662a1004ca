// Runs the exchanges of an entry command on a thread of their own, so that
// the window keeps painting while the adapter is slow or silent. The command
// waits for each in a local event loop and goes on with its result, or its
// exception, as if the call had been made on its own thread.
//
// While an exchange runs, the window ignores new gestures (mouse, keys,
// drops, its menu); Escape or the "Cancel" beside the status text ends the
// exchange, which then fails with DeviceCancelled. The bytes moved so far are
// shown after the status text, after a countdown where one is set.
#pragma once

#include "device/DeviceCredentials.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

class QLabel;
class QMainWindow;
class QPushButton;
class QEventLoop;
class QStatusBar;
class TDeviceHttp;

class TExchangeRunner : public QObject {
    Q_OBJECT
public:
    // The cancel button and the progress text go into `statusBar`.
    // `http` is set to report its progress here; it must not outlive this
    // object unless its Progress is set anew.
    TExchangeRunner(QMainWindow* window, QStatusBar* statusBar, TDeviceHttp& http);

    // Runs `exchange` on a thread of its own; returns when it has ended,
    // throwing what it threw.
    void Run(const std::function<void()>& exchange);
    bool IsRunning() const { return Running; }

    // Waits `span` as an exchange would: the window stays as during an
    // exchange, and Escape or the cancel button end the wait early with
    // DeviceCancelled.
    void Wait(std::chrono::milliseconds span);

    // The exchange or wait under way ends with DeviceCancelled.
    void Cancel();

    // Until the countdown is cleared, the progress text starts with `text`
    // and the whole seconds left until `deadline`.
    void SetCountdown(const QString& text, std::chrono::steady_clock::time_point deadline);
    void ClearCountdown();

    // `provider` as one that may be called from the exchange's thread: the
    // call is made on this object's thread, which may show the login box.
    TCredentialsProvider OnOwnThread(TCredentialsProvider provider);

    QPushButton* CancelButton;
    QLabel* ProgressLabel;

signals:
    // The user ended the exchange or wait under way (Escape or Cancel); what
    // else waits for it (the keyring) ends too.
    void Cancelling();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TRunning;
    void ShowProgress();

    QMainWindow* Window;
    TDeviceHttp& Http;
    bool Running = false;
    QEventLoop* Waiting = nullptr;  // the loop of the wait under way
    QString CountdownText;
    std::chrono::steady_clock::time_point CountdownEnd;
    std::atomic<std::uint64_t> Sent{0}, Received{0};
    QTimer Ticker;  // shows the progress a few times a second
};
