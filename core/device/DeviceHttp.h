// The two exchanges with the adapter's web administration: fetching the
// advanced administration page and sending a configuration back as one form
// submission. Both are blocking calls on the calling thread.
#pragma once

#include "device/CookieJar.h"
#include "device/DeviceAddress.h"
#include "device/DeviceCredentials.h"
#include "device/DeviceError.h"
#include "device/DeviceLogin.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDeviceLink;

// What lasts for a run: the open connection, the cookies the adapter set,
// whether a send was made and the login to the adapter. The main window
// owns one. An answer 401 with a Basic or Digest challenge is answered with
// the credentials `Credentials` gives, when it is set.
class TDeviceHttp {
public:
    TDeviceHttp();
    ~TDeviceHttp();
    TDeviceHttp(const TDeviceHttp&) = delete;
    TDeviceHttp& operator=(const TDeviceHttp&) = delete;

    // GET "http://" + address + pagePath: the body byte for byte. The
    // address is taken as NormalAddress makes it.
    std::string Fetch(const std::string& address, std::string_view pagePath = DefaultPagePath);
    // POST "http://" + address + "/admin/asipura.spa" with body; response body discarded.
    void Send(const std::string& address, const std::string& body);
    // POST body to `url` (PostUrl's) for the adapter at `address`, whose
    // login it uses.
    void SendTo(const std::string& address, const std::string& url, const std::string& body);

    // The same for any URL "http://" + address + path.
    std::string Get(const std::string& url);
    void Post(const std::string& url, const std::string& body);

    // Credentials given before are no longer sent; the next challenge asks
    // the provider again.
    void ForgetCredentials();

    // May be called from any thread while another runs an exchange: the
    // exchange ends with DeviceCancelled, as does every later one until
    // Resume().
    void Cancel();
    void Resume();

    // Told the bytes sent and received in the exchange under way, on the
    // exchange's thread, as they move.
    std::function<void(std::uint64_t sent, std::uint64_t received)> Progress;

    // time limits, settable by tests (defaults 10 s connect, 30 s silence,
    // 120 s for a whole exchange)
    std::chrono::milliseconds ConnectTimeout{10000}, IdleTimeout{30000};
    std::chrono::milliseconds ExchangeTimeout{120000};
    TCredentialsProvider Credentials;

private:
    std::string Run(std::string_view method, const std::string& url, std::string_view body,
                    const std::string& address);
    std::string RequestHead(std::string_view method, const TDeviceUrl& url, std::string_view version,
                            std::string_view connection, std::string_view contentLength,
                            std::string_view authorization) const;
    std::optional<std::string> Exchange(const TDeviceUrl& url, const std::string& head, std::string_view body,
                                        bool isSend, std::vector<THttpChallenge>& challenges);

    std::unique_ptr<TDeviceLink> Link;
    TCookieJar Cookies;
    bool SendMade = false;
    TDeviceLogin Login;
};

// The head of a GET of `url` carrying no login, cookie or "Connection"
// line: what the first fetch of a run sends, and all a scan sends.
std::string PlainGetHead(const TDeviceUrl& url);
