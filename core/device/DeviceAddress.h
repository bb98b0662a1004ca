// Taking apart the URL of a request to the adapter.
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
