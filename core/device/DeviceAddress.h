// The adapter's address as the user gives it, the URLs made from it, and
// taking apart the URL of a request to the adapter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where a request goes and what it asks for.
struct TDeviceUrl {
    std::string Host;         // as written, letter case kept
    std::uint16_t Port = 80;
    std::string Target;       // from the first "/" after host and port, unchanged
};

// Splits "http://" + address + path into host, port and target. The address
// is a host name or dotted IPv4 address, optionally followed by ":" and a
// decimal port from 1 to 65535; whatever follows from the first "/" on is the
// start of the target. Throws DeviceError for a URL that can't be used,
// among them every URL holding a space or a control character, so that no
// such byte can ever reach a request line or header.
TDeviceUrl ParseDeviceUrl(std::string_view url);

// Where the advanced administration page is when nothing else is set.
inline constexpr std::string_view DefaultPagePath = "/admin/advanced";

// The address as a user may paste it from a browser, made the address
// Dovrani keeps: a leading "http://" (any letter case) and every trailing
// "/" dropped. Throws DeviceError for an "https://" address (any letter
// case): the adapters serve plain HTTP only.
std::string NormalAddress(std::string_view typed);

// Throws DeviceError, saying why, unless the address (as NormalAddress makes
// it) names a host the adapter can be: a dotted IPv4 address of four numbers
// up to 255, or a host name of letters, digits and hyphens in dot-separated
// labels (RFC 1123); then an optional ":" and a port from 1 to 65535, and
// an optional path from the first "/".
void CheckAddress(std::string_view address);

// "http://" + address + pagePath: where the page is read, the address as
// NormalAddress makes it. Throws DeviceError where NormalAddress does.
std::string PageUrl(std::string_view address, std::string_view pagePath);

// Throws DeviceError unless `path` can be the page's path: it starts with
// "/" and holds no space or control character.
void CheckPagePath(std::string_view path);
