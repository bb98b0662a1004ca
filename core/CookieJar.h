// The cookies the adapter sets, kept in memory for the rest of the run.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TCookieJar {
public:
    using TClock = std::chrono::system_clock;
    // Expiry moments are kept in whole seconds: the clock's own ticks
    // overflow in the year 2262, before dates that cookies use.
    using TSeconds = std::chrono::sys_seconds;

    // Keeps the cookie of one "Set-Cookie" header value received from
    // `host`. It replaces a kept cookie of the same host, name and path,
    // keeping that one's place. Values without "=" or without a name are
    // ignored.
    void Store(std::string_view host, std::string_view setCookie, TClock::time_point now);

    // The value of the "Cookie" line of a request to `host` for `target`:
    // every kept cookie of that host, in the order they were first set, that
    // has a value, has not expired, is not limited to secure connections and
    // whose path attribute is a prefix of the target (letter case ignored).
    // A cookie without a path attribute is never sent. Empty when none fits.
    std::string Header(std::string_view host, std::string_view target, TClock::time_point now) const;

private:
    struct TCookie {
        std::string Host;
        std::string Name;
        std::string Value;
        std::optional<std::string> Path;
        std::optional<TSeconds> Expires;
        bool Secure = false;
    };
    std::vector<TCookie> Cookies;
};

// The moment a cookie date such as "Wed, 09 Jun 2021 10:18:14 GMT" or
// "Wednesday, 09-Jun-21 10:18:14 GMT" names; none when it names no date.
std::optional<TCookieJar::TSeconds> ParseCookieDate(std::string_view text);
