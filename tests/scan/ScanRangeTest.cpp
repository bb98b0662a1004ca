// The ranges a scan takes, and those it refuses before asking anything.
#include "scan/ScanRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One range's text and the first and last addresses it must be read as, written in dotted form so
// each case reads as typed.
struct TRangeCase {
    const char* Text;
    const char* First;
    const char* Last;
};

// Both ends come back through AddressText, so each case also checks that the two functions agree
// on dotted form. A /24 of 256 addresses gives 254, without its first and last.
TEST(ScanRange, AddressesBlocksAndRangesAreReadAsTheirAddresses)
{
    const TRangeCase cases[] = {
        {"192.168.0.2", "192.168.0.2", "192.168.0.2"},
        {"192.168.0.0/24", "192.168.0.1", "192.168.0.254"},
        // The block holding the address, whatever its host part.
        {"192.168.0.77/24", "192.168.0.1", "192.168.0.254"},
        {"10.1.0.0/16", "10.1.0.1", "10.1.255.254"},
        {"10.1.2.4/30", "10.1.2.5", "10.1.2.6"},
        // Blocks of two and one have no network and broadcast addresses.
        {"10.1.2.4/31", "10.1.2.4", "10.1.2.5"},
        {"10.1.2.4/32", "10.1.2.4", "10.1.2.4"},
        {"10.0.0.10-10.0.0.40", "10.0.0.10", "10.0.0.40"},
        {"10.0.0.255-10.0.1.1", "10.0.0.255", "10.0.1.1"},
        {"10.0.0.0-10.0.255.255", "10.0.0.0", "10.0.255.255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TAddressBlock block = ParseScanRange(c.Text);
        EXPECT_EQ(AddressText(block.First), c.First);
        EXPECT_EQ(AddressText(block.Last), c.Last);
    }
}

// Each text must throw a ScanRangeError whose message holds the given words. The /15 holds 131,072
// addresses, and the range up to the next /16 holds 65,537, one past the most taken.
TEST(ScanRange, NamesIPv6AndLargeBlocksAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"adapter.local", "names are not scanned"},
        {"localhost", "names are not scanned"},
        {"::1", "IPv6"},
        {"fe80::1/64", "IPv6"},
        {"127.0.0.0/15", "more than 65,536"},
        {"127.0.0.0/8", "more than 65,536"},
        {"127.0.0.0-127.1.0.0", "more than 65,536"},
        {"127.0.0.9-127.0.0.2", "ends before it starts"},
        {"127.0.0.0/33", "not an IPv4"},
        {"127.0.0.0/", "not an IPv4"},
        {"127.0.0.0/2x", "not an IPv4"},
        {"127.0.1", "not an IPv4"},
        {"127.0.0.256", "not an IPv4"},
        {"127.0.0.01", "not an IPv4"},
        {" 127.0.0.1", "not an IPv4"},
        {"127.0.0.1-", "not an IPv4"},
        {"", "empty"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        try {
            ParseScanRange(text);
            ADD_FAILURE() << "taken";
        } catch (const ScanRangeError& e) {
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
    }
}

// The two single addresses join, and the range from .250 runs into the next /24, which joins it up
// to .254. Count: 2 + (6 from .250 to .255 and 255 from .0 to .254) + 1 = 264.
TEST(ScanRange, RangesAreJoinedSoThatEachAddressIsAskedOnce)
{
    auto blocks = ParseScanRanges({"10.0.1.0/24", "10.0.0.5", "10.0.0.250-10.0.1.9", "10.0.0.6", "10.0.3.1"});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(AddressText(blocks[0].First), "10.0.0.5");
    EXPECT_EQ(AddressText(blocks[0].Last), "10.0.0.6");
    EXPECT_EQ(AddressText(blocks[1].First), "10.0.0.250");
    EXPECT_EQ(AddressText(blocks[1].Last), "10.0.1.254");
    EXPECT_EQ(AddressText(blocks[2].First), "10.0.3.1");
    EXPECT_EQ(AddressCount(blocks), 2u + 261u + 1u);

    // Two /16s are one address too many at once, however they are given.
    EXPECT_EQ(AddressCount(ParseScanRanges({"10.1.0.0/16", "10.1.0.0-10.1.255.255"})), 65536u);
    // The /16 read as a block lacks its two ends, which the range adds back, making exactly
    // 65,536; two different /16s hold more than that, so the whole list is refused.
    EXPECT_THROW(ParseScanRanges({"10.1.0.0/16", "10.2.0.0/16"}), ScanRangeError);
}

} // namespace
