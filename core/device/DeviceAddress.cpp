#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "config/Sipura.h"

#include <charconv>

namespace {

bool IsUnsafe(unsigned char c)
{
    // Space, the control bytes 0x00 to 0x1F and DEL; bytes above 0x7F pass.
    return c <= 0x20 || c == 0x7F;
}

std::uint16_t ParsePort(std::string_view text)
{
    // "host:" alone means the default port, as in any URL.
    if (text.empty())
        return 80;
    unsigned long port = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // An unsigned parse takes no sign, so "-1" and "+80" fail; "8080x" fails the end check and "0"
    // the range.
    if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        throw DeviceError("Invalid port \"" + std::string(text) + "\"");
    return static_cast<std::uint16_t>(port);
}

bool StartsWithText(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && SameText(text.substr(0, start.size()), start);
}

} // namespace

TDeviceUrl ParseDeviceUrl(std::string_view url)
{
    constexpr std::string_view Scheme = "http://";
    if (url.substr(0, Scheme.size()) != Scheme)
        throw DeviceError("Not an http URL");
    // The whole URL, target included, is checked.
    for (unsigned char c : url)
        if (IsUnsafe(c))
            throw DeviceError("Space or control character in the device address");

    std::string_view rest = url.substr(Scheme.size());
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // Without a colon, Port keeps the value TDeviceUrl starts with; "host:" gives 80 through
    // ParsePort.
    std::size_t colon = authority.find(':');

    TDeviceUrl result;
    result.Host = std::string(authority.substr(0, colon));
    if (result.Host.empty())
        throw DeviceError("No host in the device address");
    if (colon != std::string_view::npos)
        result.Port = ParsePort(authority.substr(colon + 1));
    // A URL without a path asks for "/".
    result.Target = slash == std::string_view::npos ? std::string("/") : std::string(rest.substr(slash));
    return result;
}

std::string NormalAddress(std::string_view typed)
{
    if (StartsWithText(typed, "https://"))
        throw DeviceError("The adapter is reached over plain HTTP: \"https://\" addresses can't be used; "
                          "give the address without it");
    if (StartsWithText(typed, "http://"))
        typed.remove_prefix(7);
    while (!typed.empty() && typed.back() == '/')
        typed.remove_suffix(1);
    return std::string(typed);
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Why `host` can't be a dotted IPv4 address; empty when it is one.
std::string IPv4Problem(std::string_view host)
{
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = host.find('.', start);
        // For the last part, npos as the length takes the rest of host.
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
        ++parts;
        // Catches "10..0.1" and a trailing dot, which give an empty part, and "1234.0.0.1".
        if (part.empty() || part.size() > 3)
            return "\"" + std::string(host) + "\" is not an IPv4 address: each of its four numbers is 0 to 255";
        unsigned value = 0;
        // Parts hold only digits, since CheckAddress sends only such hosts here, and at most 3 of
        // them, so value is at most 999. "010" reads as 10.
        std::from_chars(part.data(), part.data() + part.size(), value);
        if (value > 255)
            return "\"" + std::string(host) + "\" is not an IPv4 address: " + std::string(part)
                + " is over 255 (each of its four numbers is 0 to 255)";
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // "10.0.1" has three parts and is rejected here.
    if (parts != 4)
        return "\"" + std::string(host) + "\" is not an IPv4 address: it needs four numbers, each 0 to 255";
    return {};
}

// Why `host` can't be a host name (RFC 1123); empty when it can.
std::string HostNameProblem(std::string_view host)
{
    const std::string quoted = "\"" + std::string(host) + "\"";
    // The limit is on the whole name; each label's own limit of 63 is checked below.
    if (host.size() > 253)
        return quoted + " is longer than a host name can be (253 characters)";
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
        // A trailing dot, as in "example.com.", leaves an empty last label and is rejected.
        if (label.empty() || label.size() > 63)
            return quoted + " is not a host name: each part between dots has 1 to 63 characters";
        for (char c : label)
            if (!IsLetterOrDigit(c) && c != '-')
                return quoted + " is not a host name: it may hold only letters, digits, hyphens and dots";
        if (label.front() == '-' || label.back() == '-')
            return quoted + " is not a host name: a part can't begin or end with a hyphen";
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return {};
}

}  // namespace

void CheckAddress(std::string_view address)
{
    // address carries no scheme here; everything after the first "/" is ignored.
    const std::string_view authority = address.substr(0, address.find('/'));
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty())
        throw DeviceError("The address needs the adapter's IP address or host name");
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        unsigned long number = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        // Unlike ParsePort, an empty port is rejected here, so "host:" fails this check.
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535)
            throw DeviceError("\"" + std::string(port) + "\" is not a port: a port is a number from 1 to 65535");
    }
    // Only digits and dots: meant as an IPv4 address.
    const bool numeric = host.find_first_not_of("0123456789.") == std::string_view::npos;
    // Something like "1.2.3.a" holds a letter, so it goes to the host name rules and passes them.
    const std::string problem = numeric ? IPv4Problem(host) : HostNameProblem(host);
    if (!problem.empty())
        throw DeviceError(problem);
}

std::string PageUrl(std::string_view address, std::string_view pagePath)
{
    return "http://" + NormalAddress(address) + std::string(pagePath);
}

void CheckPagePath(std::string_view path)
{
    // "/" alone is accepted.
    if (path.empty() || path.front() != '/')
        throw DeviceError("The page's path has to start with \"/\"");
    for (unsigned char c : path)
        if (IsUnsafe(c))
            throw DeviceError("Space or control character in the page's path");
}

TAdapterAddress ReadAdapterAddress(std::string_view typed)
{
    // What a browser shows after "#" is never sent to the adapter.
    typed = typed.substr(0, typed.find('#'));
    const std::string normal = NormalAddress(typed);
    // Without a "/", Page stays empty.
    const std::size_t slash = normal.find('/');
    TAdapterAddress read;
    read.Address = normal.substr(0, slash);
    CheckAddress(read.Address);
    if (slash != std::string::npos) {
        read.Page = normal.substr(slash);
        CheckPagePath(read.Page);
    }
    return read;
}

std::string OnePage(const TAdapterAddress& address, std::string_view page)
{
    // An empty page means none was given; the same page given twice is accepted.
    if (page.empty() || page == address.Page)
        return address.Page;
    if (address.Page.empty())
        return std::string(page);
    // Reached only when both name a page and they differ.
    throw DeviceError("the address names the page " + address.Page + " and the page given is " + std::string(page)
                      + ": give the page once");
}
