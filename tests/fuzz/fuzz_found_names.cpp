// Arbitrary product, software and MAC texts, as a page found by a scan may
// show them, made into the name the adapter is listed under: always a name
// an adapter list takes in a line and that names an entry file, also when
// the first names tried are taken.
#include "fleet/AdapterList.h"
#include "scan/FoundNames.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first byte: how many names are taken; then the texts, cut at NUL.
    const unsigned takenCount = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 8;
    std::string parts[3];
    std::size_t start = input.empty() ? 0 : 1;
    for (auto& part : parts) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        if (start < input.size())
            part = input.substr(start, end - start);
        start = end + 1;
    }
    TFoundAdapter found;
    found.Address = 0x7F000002;
    found.Product = parts[0];
    found.Software = parts[1];
    found.Mac = parts[2];
    unsigned asked = 0;
    const std::string name = FoundAdapterName(found, [&](const std::string&) { return asked++ < takenCount; });
    TAdapterList list;
    try {
        list.Add(name, "127.0.0.2");
    } catch (const TAdapterListError&) {
        std::abort();
    }
    if (list.Find(name) == nullptr)
        std::abort();
    return 0;
}
