#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "config/Sipura.h"

#include <charconv>

namespace {

bool IsUnsafe(unsigned char c)
{
    return c <= 0x20 || c == 0x7F;
}

std::uint16_t ParsePort(std::string_view text)
{
    // "host:" alone means the default port, as in any URL.
    if (text.empty())
        return 80;
    unsigned long port = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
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
    for (unsigned char c : url)
        if (IsUnsafe(c))
            throw DeviceError("Space or control character in the device address");

    std::string_view rest = url.substr(Scheme.size());
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::size_t colon = authority.find(':');

    TDeviceUrl result;
    result.Host = std::string(authority.substr(0, colon));
    if (result.Host.empty())
        throw DeviceError("No host in the device address");
    if (colon != std::string_view::npos)
        result.Port = ParsePort(authority.substr(colon + 1));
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

std::string PageUrl(std::string_view address, std::string_view pagePath)
{
    return "http://" + NormalAddress(address) + std::string(pagePath);
}

void CheckPagePath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        throw DeviceError("The page's path has to start with \"/\"");
    for (unsigned char c : path)
        if (IsUnsafe(c))
            throw DeviceError("Space or control character in the page's path");
}
