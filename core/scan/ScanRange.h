// The addresses a scan asks: IPv4 addresses, blocks and ranges as a user
// writes them, joined into runs in address order.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A run of IPv4 addresses from First to Last, both included, as numbers in
// host byte order.
struct TAddressBlock {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    std::uint64_t Count() const { return std::uint64_t(Last) - First + 1; }
};

// A range that can't be scanned; the message says why and quotes it.
class ScanRangeError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most addresses one scan asks.
inline constexpr std::uint64_t MaxScanAddresses = 65536;

// Reads one range: an IPv4 address ("192.168.0.2"), a block
// "A.B.C.D/N" with N from 16 to 32 (the block holding A.B.C.D; for blocks up
// to /30 its network and broadcast addresses are left out), or "A-B" of two
// addresses. Throws ScanRangeError for a name, an IPv6 address, a block or
// range of more than MaxScanAddresses addresses, a range that ends before it
// starts, and anything else.
TAddressBlock ParseScanRange(std::string_view text);

// Every range read and joined: each address once, runs in address order.
// Throws ScanRangeError as ParseScanRange does, and when they hold more than
// MaxScanAddresses addresses in all.
std::vector<TAddressBlock> ParseScanRanges(const std::vector<std::string>& texts);

std::uint64_t AddressCount(const std::vector<TAddressBlock>& blocks);

// The address in dotted decimal.
std::string AddressText(std::uint32_t address);
