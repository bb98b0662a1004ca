// The logins the Dovrani window remembered in the desktop keyring, read
// from any thread of dovrani-cli. Qt is started only at the first look-up,
// on a thread of its own that serves every look-up in turn, so a command
// that never meets a locked adapter never touches the keyring.
#pragma once

#include "device/DeviceCredentials.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TDesktopKeyring {
public:
    TDesktopKeyring() = default;
    ~TDesktopKeyring();
    TDesktopKeyring(const TDesktopKeyring&) = delete;
    TDesktopKeyring& operator=(const TDesktopKeyring&) = delete;

    // The login kept for the adapter at `address`; nothing when none is
    // kept or no keyring can be used.
    std::optional<TCredentials> Read(const std::string& address);

private:
    struct TRequest {
        std::string Address;
        std::promise<std::optional<TCredentials>> Answer;
    };
    void Serve();

    std::mutex Lock;
    std::condition_variable HasRequest;
    std::deque<TRequest> Requests;
    bool Ending = false;
    std::thread Worker;
};
