// The cookies the adapter sets, kept in memory for the rest of the run. The
// exchange names a "host" here by its host and port ("host:port"), so each
// adapter behind one address keeps cookies of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class TCookieJar {
public:
    using TClock = std::chrono::system_clock;
    // Expiry moments are kept in whole seconds: the clock's own ticks
    // overflow in the year 2262, before dates that cookies use.
    using TSeconds = std::chrono::sys_seconds;

    // Most cookies kept for one host; a new one beyond them drops the one
    // first set.
    static constexpr std::size_t MaxPerHost = 50;
    // Longest value of a "Cookie" line: with "Cookie: " the line stays under
    // the 16 KiB that servers take.
    static constexpr std::size_t MaxHeader = 16384 - 9;

    // Keeps the cookie of one "Set-Cookie" header value received from
    // `host`. It replaces a kept cookie of the same host, name and path,
    // keeping that one's place; one that has expired already removes it.
    // Values without "=" or without a name are ignored.
    void Store(std::string_view host, std::string_view setCookie, TClock::time_point now);

    // The value of the "Cookie" line of a request to `host` for `target`:
    // every kept cookie of that host, in the order they were first set, that
    // has a value, has not expired, is not limited to secure connections and
    // whose path attribute is a prefix of the target (letter case ignored),
    // as long as it still fits in MaxHeader bytes. A cookie without a path
    // attribute is never sent. Empty when none fits.
    std::string Header(std::string_view host, std::string_view target, TClock::time_point now) const;

    // How many cookies are kept for `host`.
    std::size_t Count(std::string_view host) const;

private:
    struct TCookie {
        std::string Name;
        std::string Value;
        std::optional<std::string> Path;
        std::optional<TSeconds> Expires;
        bool Secure = false;
    };
    using TKey = std::pair<std::string, std::optional<std::string>>;  // name and path
    // The cookies of one host in the order they were first set, and where
    // each name and path stands among them.
    struct THostCookies {
        std::list<TCookie> InOrder;
        std::map<TKey, std::list<TCookie>::iterator> ByNameAndPath;
    };
    // By host name in capitals: host names are compared ignoring case.
    std::map<std::string, THostCookies> Hosts;
};

// The moment a cookie date such as "Wed, 09 Jun 2021 10:18:14 GMT" or
// "Wednesday, 09-Jun-21 10:18:14 GMT" names; none when it names no date.
std::optional<TCookieJar::TSeconds> ParseCookieDate(std::string_view text);
