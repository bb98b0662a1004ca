// One adapter of the fleet as both programs pass it: the entry it is backed
// up into, where it is reached, the page its settings are on and, once a
// page of it has been read, its MAC address. It is made once where the
// text comes in (a line of Adapters.list, an option, a dialog, a scan's
// answer), the address read there by ReadAdapterAddress, and handed on as
// it is: nothing downstream reads or normalises the text again. Where its
// entry's files are is TEntryPaths (store/EntryPaths.h), made from the
// folder and Name.
#pragma once

#include <string>
#include <string_view>

struct TAdapter {
    std::string Name;      // the entry name: the adapter is saved as NAME.Sipura
    std::string Address;   // host and optional ":PORT", as ReadAdapterAddress reads it
    std::string PagePath;  // the page of its settings; empty for the default page
    std::string Mac;       // the MAC address its page shows; empty until a page of it is read
};

// A MAC address as adapters are matched by it: its twelve hex digits in
// capitals, separators set aside ("00:0e:08:12:34:56" and "000E08123456"
// alike); empty for text that holds no twelve hex digits.
std::string MacKey(std::string_view mac);

// The page an adapter's settings are read at: its own, else `defaultPage`.
inline std::string AdapterPage(const TAdapter& adapter, const std::string& defaultPage)
{
    return adapter.PagePath.empty() ? defaultPage : adapter.PagePath;
}

// "front (192.168.0.2)": an adapter as the window names it.
inline std::string AdapterTitle(const TAdapter& adapter)
{
    return adapter.Name + " (" + adapter.Address + ")";
}
