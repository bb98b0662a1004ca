/*
 * Reads the IPv4 addresses, "A/N" blocks and "A-B" ranges a user writes into inclusive
 * TAddressBlock runs, then sorts and merges them. ReadAddress does all the address reading, so
 * every form gives the same refusals. The cap of MaxScanAddresses is checked on each item and
 * again on the merged total. Every failure throws ScanRangeError quoting the whole item.
 */
#include "scan/ScanRange.h"

#include <boost/asio/ip/address_v4.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The ':' test comes before the letter test, so an IPv6 address is named as such even though it
// may hold the hex letters a–f.
std::uint32_t ReadAddress(std::string_view part, std::string_view whole)
{
    if (part.find(':') != std::string_view::npos)
        throw ScanRangeError("IPv6 addresses are not scanned, only IPv4: " + Quoted(whole));
    if (std::any_of(part.begin(), part.end(), [](unsigned char c) { return std::isalpha(c); }))
        throw ScanRangeError("names are not scanned, only IPv4 addresses: " + Quoted(whole));
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address_v4(std::string(part), ec);
    // Four decimal numbers and nothing else: the shorter forms inet_aton
    // takes ("10.1") are not what a user of this family's pages means.
    if (ec || std::count(part.begin(), part.end(), '.') != 3)
        throw ScanRangeError("not an IPv4 address, block or range: " + Quoted(whole));
    return address.to_uint();
}

[[noreturn]] void TooMany(std::string_view whole)
{
    throw ScanRangeError("more than 65,536 addresses to scan: " + Quoted(whole));
}

// The prefix must be plain decimal digits filling the rest of the text, from 0 to 32; no sign or
// space is taken. Prefixes below 16 are refused as too many.
TAddressBlock ReadBlock(std::string_view text, std::size_t slash)
{
    const std::uint32_t address = ReadAddress(text.substr(0, slash), text);
    std::string_view bits = text.substr(slash + 1);
    unsigned prefix = 0;
    auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
    if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || prefix > 32)
        throw ScanRangeError("not an IPv4 address, block or range: " + Quoted(text));
    if (prefix < 16)
        TooMany(text);
    // A /32 is kept apart because shifting a 32-bit value by 32 is undefined. For /24, hostBits is
    // 0xFF, so the block runs from the .0 address to the .255 address of the given address's
    // network.
    const std::uint32_t hostBits = prefix == 32 ? 0 : (std::uint32_t(1) << (32 - prefix)) - 1;
    TAddressBlock block{address & ~hostBits, address | hostBits};
    // The network and broadcast addresses are no one's.
    if (prefix <= 30) {
        ++block.First;
        --block.Last;
    }
    return block;
}

} // namespace

TAddressBlock ParseScanRange(std::string_view text)
{
    if (text.empty())
        throw ScanRangeError("an empty range");
    // The slash is looked for first, so "A-B/N" goes to ReadBlock. There "A-B" fails ReadAddress
    // as not an address.
    if (std::size_t slash = text.find('/'); slash != std::string_view::npos)
        return ReadBlock(text, slash);
    if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        TAddressBlock block{ReadAddress(text.substr(0, dash), text), ReadAddress(text.substr(dash + 1), text)};
        if (block.Last < block.First)
            throw ScanRangeError("the range ends before it starts: " + Quoted(text));
        // Count works in 64 bits, so even the full 0–0xFFFFFFFF span (2^32 addresses) is counted
        // without wrapping before it is refused.
        if (block.Count() > MaxScanAddresses)
            TooMany(text);
        return block;
    }
    const std::uint32_t address = ReadAddress(text, text);
    return {address, address};
}

std::vector<TAddressBlock> ParseScanRanges(const std::vector<std::string>& texts)
{
    std::vector<TAddressBlock> blocks;
    for (const auto& text : texts)
        blocks.push_back(ParseScanRange(text));
    // Blocks are sorted by First, then overlapping or touching ones are merged. For example, the
    // numbers 1–5 and 6–9 join into 1–9. The sum is taken in 64 bits so a Last of 0xFFFFFFFF
    // cannot wrap to 0.
    std::sort(blocks.begin(), blocks.end(),
              [](const TAddressBlock& a, const TAddressBlock& b) { return a.First < b.First; });
    std::vector<TAddressBlock> joined;
    for (const auto& block : blocks) {
        if (!joined.empty() && std::uint64_t(block.First) <= std::uint64_t(joined.back().Last) + 1)
            joined.back().Last = std::max(joined.back().Last, block.Last);
        else
            joined.push_back(block);
    }
    // The total is checked after the merge, so addresses given twice count once.
    if (AddressCount(joined) > MaxScanAddresses)
        throw ScanRangeError("more than 65,536 addresses to scan in all");
    return joined;
}

std::uint64_t AddressCount(const std::vector<TAddressBlock>& blocks)
{
    std::uint64_t count = 0;
    for (const auto& block : blocks)
        count += block.Count();
    return count;
}

std::string AddressText(std::uint32_t address)
{
    return boost::asio::ip::address_v4(address).to_string();
}
