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

// An address as a user gives it, read once where the text comes in: where
// the adapter is reached, and the page when the text names one, as a
// browser's address bar shows it ("192.168.0.5:8080/admin/advanced").
struct TAdapterAddress {
    std::string Address;  // host and optional ":PORT", letter case kept
    std::string Page;     // the path from the first "/" on; empty when the text names none
};

// Reads an address typed or pasted (in a dialog, on the command line, in a
// list): a leading "http://" (any letter case), a "#" and what follows it
// and every trailing "/" dropped, then the host and port checked as
// CheckAddress does and the page as CheckPagePath does. Throws DeviceError
// saying why, also for an "https://" address.
TAdapterAddress ReadAdapterAddress(std::string_view typed);

// The page of an adapter given both in its address and apart from it (an
// option, a column): the one given where only one is or both agree; empty
// where neither is. Throws DeviceError naming both where they differ.
std::string OnePage(const TAdapterAddress& address, std::string_view page);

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
