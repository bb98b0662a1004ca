/*
 * Turns "Set-Cookie" header values into per-host cookie lists and builds the "Cookie" request line
 * from them. Store takes the name=value pair and the path, secure, max-age and expires attributes,
 * turning both expiry forms into whole-second moments. Max-Age wins over Expires. Each host keeps
 * a list in the order the cookies were first set, plus a map from name and path to list position,
 * so a repeat replaces in place and the oldest can be dropped at MaxPerHost. Header walks that
 * list, filtering, and the caller supplies the current time to both.
 */
#include "device/CookieJar.h"
#include "config/Sipura.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <iterator>

namespace {

using TClock = TCookieJar::TClock;
using TSeconds = TCookieJar::TSeconds;

std::string_view Trim(std::string_view text)
{
    // Only spaces and tabs are trimmed.
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWithText(std::string_view text, std::string_view prefix)
{
    // Compares ignoring ASCII letter case; Header uses it to match a cookie's path against the
    // request target.
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number written by the digits at the start of `token`; none unless
// there are `minDigits` to `maxDigits` of them.
std::optional<int> LeadingNumber(std::string_view token, std::size_t minDigits, std::size_t maxDigits)
{
    std::size_t n = 0;
    while (n < token.size() && IsDigit(token[n]))
        ++n;
    // The digit count is checked before from_chars, so at most 4 digits are read and int can't
    // overflow. "09" with 1 to 2 digits gives 9; "2021" with 2 to 4 gives 2021; "123" with 1 to 2
    // gives none.
    if (n < minDigits || n > maxDigits)
        return std::nullopt;
    int value = 0;
    std::from_chars(token.data(), token.data() + n, value);
    return value;
}

// "hh:mm:ss", each part one or two digits.
bool ParseTime(std::string_view token, int& h, int& m, int& s)
{
    int* parts[] = {&h, &m, &s};
    for (int i = 0; i < 3; ++i) {
        auto value = LeadingNumber(token, 1, 2);
        if (!value)
            return false;
        *parts[i] = *value;
        // Skips the digits just read, which LeadingNumber has already limited to two.
        std::size_t digits = token.find_first_not_of("0123456789");
        token.remove_prefix(digits == std::string_view::npos ? token.size() : digits);
        if (i < 2) {
            // Only the two colons are required; nothing is checked after the seconds.
            if (token.empty() || token.front() != ':')
                return false;
            token.remove_prefix(1);
        }
    }
    return true;
}

// 1 to 12 for a token starting with a month's English name.
std::optional<int> MonthOf(std::string_view token)
{
    static constexpr std::array<std::string_view, 12> Months = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // Only the first three letters count, so "Jun" and "June" both give 6.
    if (token.size() < 3)
        return std::nullopt;
    for (std::size_t m = 0; m < Months.size(); ++m)
        if (SameText(token.substr(0, 3), Months[m]))
            return static_cast<int>(m) + 1;
    return std::nullopt;
}

// Max-Age: a decimal number of seconds, possibly negative.
std::optional<TSeconds> MaxAgeExpiry(std::string_view text, TClock::time_point now)
{
    // A negative or zero Max-Age means already expired; TSeconds::min() is before any now, so
    // Store treats the cookie that way.
    bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    // A non-numeric value gives none, which Store treats as no Max-Age, so Expires is then used.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    if (negative)
        return TSeconds::min();
    long long seconds = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    // Ten thousand years is for ever here.
    constexpr long long Forever = 10000LL * 366 * 24 * 3600;
    // from_chars fails on a number beyond long long; that too is clamped to Forever, about 3.16e11
    // seconds.
    if (ec != std::errc() || seconds > Forever)
        seconds = Forever;
    if (seconds == 0)
        return TSeconds::min();
    // Rounded up to the next whole second, so that the cookie lives at
    // least its whole Max-Age.
    return std::chrono::ceil<std::chrono::seconds>(now) + std::chrono::seconds(seconds);
}

} // namespace

std::optional<TSeconds> ParseCookieDate(std::string_view text)
{
    // Browsers' reading of these dates: the text is cut into runs of letters,
    // digits and ":", and each run fills the first part it fits that is still
    // missing: time, day of month, month, year.
    std::optional<int> day, month, year;
    bool haveTime = false;
    int hour = 0, minute = 0, second = 0;

    // "Wed, 09 Jun 2021 10:18:14 GMT" gives the runs "Wed", "09", "Jun", "2021", "10:18:14" and
    // "GMT": "09" becomes the day, "Jun" month 6, "2021" the year and "10:18:14" the time, while
    // "Wed" and "GMT" fit nothing. A "-" is not a run character, so "09-Jun-21" splits the same
    // way.
    auto isTokenChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':'; };
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !isTokenChar(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && isTokenChar(text[i]))
            ++i;
        std::string_view token = text.substr(start, i - start);
        if (token.empty())
            break;
        // The time is tried first, so "10:18:14" is never read as a day of month.
        if (!haveTime && ParseTime(token, hour, minute, second))
            haveTime = true;
        else if (!day && (day = LeadingNumber(token, 1, 2)))
            continue;
        else if (!month && (month = MonthOf(token)))
            continue;
        else if (!year)
            year = LeadingNumber(token, 2, 4);
    }
    if (!day || !month || !year || !haveTime)
        return std::nullopt;
    int y = *year;
    // Two-digit years: 70 to 99 become 1970 to 1999 and 0 to 69 become 2000 to 2069, so "21" is
    // 2021.
    if (y >= 70 && y <= 99)
        y += 1900;
    else if (y < 70)
        y += 2000;
    // Day and time are range-checked here; a day that its month lacks, such as 30 Feb or 31 Apr,
    // passes and is caught by date.ok().
    if (*day < 1 || *day > 31 || y < 1601 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    using namespace std::chrono;
    year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(*month)),
                        std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok())
        return std::nullopt;
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
}

void TCookieJar::Store(std::string_view host, std::string_view setCookie, TClock::time_point now)
{
    // The value ends at the first ";", so a value can't hold one.
    std::size_t semicolon = setCookie.find(';');
    std::string_view pair = setCookie.substr(0, semicolon);
    std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos)
        return;
    TCookie cookie;
    cookie.Name = std::string(Trim(pair.substr(0, equals)));
    cookie.Value = std::string(Trim(pair.substr(equals + 1)));
    if (cookie.Name.empty())
        return;

    std::optional<TSeconds> maxAge, expires;
    std::string_view attributes = semicolon == std::string_view::npos ? "" : setCookie.substr(semicolon + 1);
    while (!attributes.empty()) {
        std::size_t end = attributes.find(';');
        std::string_view attribute = Trim(attributes.substr(0, end));
        attributes = end == std::string_view::npos ? "" : attributes.substr(end + 1);
        std::size_t eq = attribute.find('=');
        // Attribute names are compared ignoring case, and others, such as domain, are skipped. A
        // bare "path" gives an empty path, which is a prefix of every target.
        std::string_view name = Trim(attribute.substr(0, eq));
        std::string_view value = eq == std::string_view::npos ? "" : Trim(attribute.substr(eq + 1));
        // A repeated attribute overwrites the earlier one.
        if (SameText(name, "path"))
            cookie.Path = std::string(value);
        else if (SameText(name, "secure"))
            cookie.Secure = true;
        else if (SameText(name, "max-age"))
            maxAge = MaxAgeExpiry(value, now);
        else if (SameText(name, "expires"))
            expires = ParseCookieDate(value);
    }
    // Max-Age wins whatever the order of the attributes; one that could not be read counts as
    // absent.
    cookie.Expires = maxAge ? maxAge : expires;

    // now is floored to the second, so a cookie expiring within the current second counts as
    // expired.
    bool expired = cookie.Expires && *cookie.Expires <= std::chrono::floor<std::chrono::seconds>(now);

    // operator[] creates the host's entry even when an expired cookie ends up stored nowhere;
    // Count then gives 0 for it.
    THostCookies& kept = Hosts[UpperAscii(host)];
    // Path is optional, so a cookie without a path attribute and one with "path=" are different
    // keys.
    TKey key{cookie.Name, cookie.Path};
    auto same = kept.ByNameAndPath.find(key);
    if (same != kept.ByNameAndPath.end() && expired) {
        kept.InOrder.erase(same->second);
        kept.ByNameAndPath.erase(same);
    } else if (same != kept.ByNameAndPath.end()) {
        *same->second = std::move(cookie);
    } else if (!expired) {
        // With 50 kept and a new key arriving, the first one set is dropped before the new one is
        // appended.
        if (kept.InOrder.size() >= MaxPerHost) {
            const TCookie& oldest = kept.InOrder.front();
            // The map entry goes first because oldest refers into the list; after pop_front it
            // would dangle.
            kept.ByNameAndPath.erase(TKey{oldest.Name, oldest.Path});
            kept.InOrder.pop_front();
        }
        kept.InOrder.push_back(std::move(cookie));
        // List iterators stay valid when other elements are inserted or erased, so the map can
        // keep them.
        kept.ByNameAndPath.emplace(std::move(key), std::prev(kept.InOrder.end()));
    }
}

std::size_t TCookieJar::Count(std::string_view host) const
{
    auto found = Hosts.find(UpperAscii(host));
    return found == Hosts.end() ? 0 : found->second.InOrder.size();
}

std::string TCookieJar::Header(std::string_view host, std::string_view target, TClock::time_point now) const
{
    std::string line;
    auto found = Hosts.find(UpperAscii(host));
    if (found == Hosts.end())
        return line;
    for (const auto& cookie : found->second.InOrder) {
        if (cookie.Value.empty() || cookie.Secure || !cookie.Path)
            continue;
        // Expired cookies stay stored until Store replaces or removes them; Count still counts
        // them.
        if (cookie.Expires && *cookie.Expires <= std::chrono::floor<std::chrono::seconds>(now))
            continue;
        if (!StartsWithText(target, *cookie.Path))
            continue;
        std::size_t separator = line.empty() ? 0 : 2;
        // Adds 2 for "; " and 1 for "=". With the line at 16370 bytes, "a=b" needs 16370 + 2 + 1 +
        // 1 + 1 = 16375, exactly MaxHeader, so it goes in. A cookie that doesn't fit is skipped,
        // and shorter ones after it may still fit.
        if (line.size() + separator + cookie.Name.size() + 1 + cookie.Value.size() > MaxHeader)
            continue;
        if (!line.empty())
            line += "; ";
        line += cookie.Name;
        line += '=';
        line += cookie.Value;
    }
    return line;
}
