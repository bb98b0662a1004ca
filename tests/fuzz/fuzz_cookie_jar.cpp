// Arbitrary "Set-Cookie" values into the cookie store, one a line: the
// first byte of a line picks the host and how far the clock moves, the rest
// is the value. Whatever arrives, a host keeps at most its fifty cookies and
// its Cookie line stays within its bound.
#include "device/CookieJar.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static constexpr std::array<std::string_view, 3> Hosts = {"adapter", "ADAPTER", "other"};
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto now = TCookieJar::TClock::time_point(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1));
    TCookieJar jar;
    while (!input.empty()) {
        std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.empty())
            continue;
        unsigned char pick = static_cast<unsigned char>(line.front());
        now += std::chrono::milliseconds(pick / 3 * 37);
        jar.Store(Hosts[pick % 3], line.substr(1), now);
    }
    for (std::string_view host : Hosts) {
        std::size_t kept = jar.Count(host);
        std::string header = jar.Header(host, "/admin/advanced", now);
        std::size_t sent = header.empty() ? 0 : 1;
        for (std::size_t at = header.find("; "); at != std::string::npos; at = header.find("; ", at + 2))
            ++sent;
        if (kept > TCookieJar::MaxPerHost || header.size() > TCookieJar::MaxHeader || sent > kept)
            std::abort();
    }
    return 0;
}
