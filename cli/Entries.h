// Entries as dovrani-cli uses them: an entry called N is the file
// N + ".Sipura" in a folder (the working directory unless told otherwise),
// as in the window.
#pragma once

#include "config/Sipura.h"

#include <cstddef>
#include <optional>
#include <string>

class TDeviceHttp;

// Throws a usage error unless `name` can name an entry file: not empty, no
// "/" and no NUL byte.
void CheckEntryName(const std::string& name);

// CheckEntryName for a name an entry is written under, which also can't
// begin as a writer's temporary files do (".replace-", ".keep-").
void CheckNewEntryName(const std::string& name);

// The path of entry `name` in `folder` ("." being the working directory).
std::string EntryPath(const std::string& folder, const std::string& name);

// The adapter dovrani-cli talks to: its address as NormalAddress makes it,
// and the path of its page.
struct TAdapterPlace {
    std::string Address;
    std::string PagePath;
};

// The page's path a "--page" option gives, the default page's path when
// there is none; a usage error for a path that can't be one.
std::string PagePathOption(const std::optional<std::string>& pagePath);

// The adapter an address operand and a "--page" option give: the page
// after the address ("192.168.0.5/admin/voice/advanced", as a browser shows
// it), else the option's, else the default page. A usage error for an
// "https://" address, a page path that can't be one, or an address and an
// option naming two pages.
TAdapterPlace AdapterPlace(const std::string& address, const std::optional<std::string>& pagePath);

// Fetches the adapter's page and reads its fields into `config`, leaving
// the page in `config.Data`. Throws DeviceError when the exchange fails and
// for a page without settings; the scanner's errors pass on.
// The adapter the list of `folder` names for entry `name`, at its line's
// page, else the "--page" option's; a usage error when the folder lists no
// adapter of that name.
TAdapterPlace ListedAdapterPlace(const std::string& folder, const std::string& name,
                                 const std::optional<std::string>& pagePath);

void FetchConfiguration(TDeviceHttp& http, const TAdapterPlace& adapter, TSipura& config);

// What a fetch saved: the number of settings, and where the page links
// the voice section, the note that the telephone settings are elsewhere.
struct TFetched {
    std::size_t Settings = 0;
    std::string VoiceNote;
};

// Fetches the adapter's configuration into entry `name` of `folder`,
// replacing the entry file only once the page is read and holds settings,
// and keeping what it held as a version first.
TFetched FetchIntoEntry(TDeviceHttp& http, const TAdapterPlace& adapter, const std::string& folder,
                        const std::string& name);

// The words after a fetch's result line for `fetched`: empty, or
// "; NOTE (--page /admin/voice/advanced reads it)".
std::string VoiceNoteText(const TFetched& fetched);
