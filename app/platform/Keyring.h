// The adapter logins kept in the desktop keyring (the Secret Service, through
// QtKeychain), one per device address: the user name, the password and the
// scheme the login worked with.
//
// Each call waits for the keyring's answer in a local event loop, so the
// window keeps painting meanwhile; user input waits. A keyring that fails
// or does not answer in time counts as missing for the rest of the run, and
// nothing is ever written anywhere else in its place.
#pragma once

#include "device/DeviceCredentials.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QEventLoop;

namespace QKeychain {
class Job;
}

class TKeyring {
public:
    // The login kept for the address; nothing when none is kept or the
    // keyring can't be used.
    std::optional<TCredentials> Read(const std::string& address);
    void Store(const std::string& address, const TCredentials& credentials);
    void Forget(const std::string& address);

    // Whether logins can be kept, asking the keyring when that is not known
    // yet; when they can't, WhyNot says why in a few words.
    bool Usable();
    std::string WhyNot() const { return Reason; }

    std::chrono::milliseconds Timeout{30000};

    // While set, a wait for the keyring lets user input through (an
    // exchange's Escape and Cancel), and Abandon() ends it.
    bool Cancellable = false;
    // Ends the wait under way: that call counts as no answer, and Abandoned()
    // says so until the next call; the keyring stays usable.
    void Abandon();
    bool Abandoned() const { return WasAbandoned; }

    // Starts a keyring job; tests put a keyring that never answers here.
    std::function<void(QKeychain::Job*)> StartJob;

private:
    enum class TState { Unknown, Usable, Missing };

    bool Run(QKeychain::Job* job);

    TState State = TState::Unknown;
    std::string Reason;
    QEventLoop* Waiting = nullptr;  // the loop of the wait under way
    bool WasAbandoned = false;
};
