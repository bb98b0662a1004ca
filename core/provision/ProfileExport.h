// The profiles adapters fetch for themselves: every entry of a folder that
// has a kept page written as a provisioning profile (what `profile NAME`
// writes) into one folder a web server serves, named as the adapters ask
// for them: by MAC address ("000e08df60ae.xml", what a Profile Rule's
// "$MA.xml" asks for) or by entry name.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TProfileNaming { ByMac, ByName };

// A MAC address as a page shows it ("000E08DF60AE", "00:0E:08:DF:60:AE" or
// with "-" or "." between the digits) in lower-case hex without
// separators; empty when it is not twelve hex digits.
std::string MacFileStem(std::string_view shown);

struct TExportedProfile {
    std::string Entry;                  // the entry's name
    std::string File;                   // the file written, in the out folder
    std::vector<std::string> LeftOut;   // settings left out, "NAME: why"
};

struct TProfileExport {
    std::vector<TExportedProfile> Written;
    // Entries not written, "NAME: why": no kept page, no MAC address on it.
    std::vector<std::string> Skipped;
    // Entries refused because another entry has their MAC address: one
    // text naming all of them for each such address.
    std::vector<std::string> Refused;
    // Entries whose files could not be read or whose profile could not be
    // written, "NAME: why".
    std::vector<std::string> Failed;
    std::size_t Entries = 0;  // the entries taken up, written or not
    bool Stopped = false;     // the progress said to stop before the end
};

// Told the entries done and the entries in all after each entry; returns
// false to stop before the next one.
using TExportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Writes the profile of every entry of `folder` (its files ending in
// ".Sipura", any letter case, in name order), or of those `only` names (the
// adapters of a list: an entry made from another with `import --like`
// shares its MAC address and is left out; a name without an entry file is
// skipped), into `outFolder`, each file replaced atomically (mode 0600 when
// new: a profile may hold passwords). The new files are written in a
// folder of the writer's own inside `outFolder` and renamed into place, so
// that no one else reads them before; what an export that ended part-way
// left there is removed at the next. By MAC address, the entries whose
// pages show one MAC address are refused, every one of them, and their
// files left as they were. Throws, naming `outFolder` and why, when it is
// missing or no folder.
TProfileExport ExportProfiles(const std::string& folder, const std::string& outFolder, TProfileNaming naming,
                              const TExportProgress& progress = {},
                              const std::optional<std::vector<std::string>>& only = std::nullopt);
