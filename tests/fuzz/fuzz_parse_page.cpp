// Arbitrary page bytes through the scanner: it may reject a page with its
// own messages, but never read outside the page or crash. The page details
// never fail and name the same fields as a page that reads.
#include "compare/PageDetails.h"
#include "config/Sipura.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    TSipura sipura;
    sipura.Data.assign(reinterpret_cast<const char*>(data), size);
    bool read = false;
    try {
        sipura.ParsePage();
        sipura.BuildPostData();
        read = true;
    } catch (const std::runtime_error&) {
    }
    const TPageDetails details = ReadPageDetails(sipura);
    if (read) {
        if (details.Fields.size() != sipura.Values.Count())
            std::abort();
        for (std::size_t i = 0; i < details.Fields.size(); ++i)
            if (details.Fields[i].Name != sipura.Values[i].Name)
                std::abort();
    }
    return 0;
}
