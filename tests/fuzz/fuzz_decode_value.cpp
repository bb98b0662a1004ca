// Arbitrary text through DecodeValue, and the escaping round trip.
#include "config/Sipura.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        DecodeValue(text);
    } catch (const std::runtime_error&) {
    }
    if (DecodeValue(EncodeValue(text)) != text)
        std::abort();
    return 0;
}
