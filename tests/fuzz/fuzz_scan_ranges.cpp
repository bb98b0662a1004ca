// Arbitrary bytes read as a scan's ranges, one a line: refused with a
// message, or joined into runs in address order that neither overlap nor
// touch and hold at most the most addresses one scan asks.
#include "scan/ScanRange.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> texts;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        texts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<TAddressBlock> blocks;
    try {
        blocks = ParseScanRanges(texts);
    } catch (const ScanRangeError&) {
        return 0;
    }
    if (AddressCount(blocks) > MaxScanAddresses)
        std::abort();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].First > blocks[i].Last)
            std::abort();
        if (i > 0 && std::uint64_t(blocks[i - 1].Last) + 1 >= blocks[i].First)
            std::abort();
    }
    // Each range on its own is one run inside those.
    for (const auto& text : texts) {
        const TAddressBlock one = ParseScanRange(text);
        bool inside = false;
        for (const auto& block : blocks)
            inside = inside || (block.First <= one.First && one.Last <= block.Last);
        if (!inside)
            std::abort();
    }
    return 0;
}
