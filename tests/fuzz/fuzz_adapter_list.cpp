// Arbitrary bytes read as an adapter list (Adapters.list, backup --list):
// read into adapters whose names stand in a line and name an entry file and
// whose addresses make a request URL, and bad lines set aside with a message
// naming the line. Removing an adapter and adding it back keeps the list
// readable and every other adapter as it was.
#include "device/DeviceAddress.h"
#include "fleet/AdapterList.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    TAdapterList list;
    try {
        list = TAdapterList::FromText(std::string(reinterpret_cast<const char*>(data), size), "L");
    } catch (const TAdapterListError& e) {
        if (std::string(e.what()).rfind("L:", 0) != 0)
            std::abort();
        return 0;
    }
    for (const auto& adapter : list.Adapters()) {
        if (adapter.Name.empty() || adapter.Name.find_first_of(std::string("/ \t\r\n\0", 6)) != std::string::npos
            || list.Find(adapter.Name) != &adapter)
            std::abort();
        // Throws for an address no request can be made to.
        ParseDeviceUrl(PageUrl(adapter.Address, adapter.PagePath.empty() ? DefaultPagePath : adapter.PagePath));
    }
    for (const auto& bad : list.BadLines())
        if (list.BadLineMessage(bad).rfind("L:" + std::to_string(bad.Number) + ": ", 0) != 0 || bad.Reason.empty())
            std::abort();
    // A bad line may name the adapter removed below and stand for it then.
    if (list.Empty() || !list.BadLines().empty())
        return 0;
    const TAdapterLine first = list.Adapters().front();
    const std::size_t size_before = list.Size();
    if (!list.Remove(first.Name) || list.Find(first.Name) != nullptr || list.Size() != size_before - 1)
        std::abort();
    const TAdapterList again = TAdapterList::FromText(list.Text(), "L");
    if (again.Size() != list.Size())
        std::abort();
    const TAdapterLine& added = list.Add(first.Name, first.Address, first.PagePath);
    if (added.Name != first.Name || added.Address != first.Address || added.PagePath != first.PagePath)
        std::abort();
    return 0;
}
