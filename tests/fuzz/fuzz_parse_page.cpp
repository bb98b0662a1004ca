// Arbitrary page bytes through the scanner: it may reject a page with its
// own messages, but never read outside the page or crash.
#include "Sipura.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    TSipura sipura;
    sipura.Data.assign(reinterpret_cast<const char*>(data), size);
    try {
        sipura.ParsePage();
        sipura.BuildPostData();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
