// versions: the kept versions of an entry, each named as diff takes it, and
// the deleted entries whose last content is kept.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Entries.h"
#include "JsonText.h"
#include "compare/ChangedSettings.h"
#include "files/FileReplace.h"
#include "Compare.h"
#include "store/EntryVersions.h"
#include "store/StateText.h"
#include "text/Printable.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

namespace {

// "2026-12-15 06:48:57 UTC".
std::string UtcTime(std::chrono::sys_seconds time)
{
    // The conversion goes through time_t and gmtime_r, so the text is in UTC whatever the local
    // zone. The 23-character result fits the 32-byte buffer.
    const std::time_t seconds = time.time_since_epoch().count();
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

// The entry name a file stands for: what comes before the first ".SIPURA"
// in the upper-cased name, as the window lists it.
std::string EntryNameOfFile(const std::string& file)
{
    // Upper-casing both sides finds the extension in any case: "Home.sipura" is cut at 4, giving
    // "Home". With no extension, find returns npos and the whole name is kept.
    return file.substr(0, UpperAscii(file).find(UpperAscii(EntryExtension)));
}

bool IsEntryFile(const std::string& path)
{
    // True only for a regular file that stat can reach; a folder, a missing path or a failed stat
    // gives false.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A version's name without its ".Sipura", as NAME@VERSION takes it.
std::string VersionName(const std::string& file)
{
    const std::string end(EntryExtension);
    // Only an exact-case suffix is cut, and a name that is nothing but the extension is kept
    // whole: "v3.Sipura" gives "v3".
    return file.size() > end.size() && file.compare(file.size() - end.size(), end.size(), end) == 0
        ? file.substr(0, file.size() - end.size())
        : file;
}

int ListDeleted(bool json)
{
    // Deleted entries are looked up in the current folder only.
    const auto deleted = TEntryVersions(".").ListDeleted();
    if (json) {
        std::cout << "[";
        // The first object opens with a newline and each later one with a comma and a newline, so
        // an empty list prints "[]".
        for (std::size_t i = 0; i < deleted.size(); ++i)
            std::cout << (i == 0 ? "\n" : ",\n") << "  {\"name\": " << JsonString(EntryNameOfFile(deleted[i].File))
                      << ", \"deleted\": " << JsonString(UtcTime(deleted[i].Last.Time)) << ", \"last\": "
                      << JsonString(EntryNameOfFile(deleted[i].File) + "@" + VersionName(deleted[i].Last.Name))
                      << "}";
        std::cout << (deleted.empty() ? "]\n" : "\n]\n");
        return ExitOk;
    }
    if (deleted.empty())
        std::cout << "No deleted entries are kept.\n";
    for (const auto& entry : deleted) {
        const std::string name = EntryNameOfFile(entry.File);
        std::cout << Printable(name) << "@" << Printable(VersionName(entry.Last.Name)) << "  deleted "
                  << UtcTime(entry.Last.Time) << "\n";
    }
    return ExitOk;
}

}  // namespace

int RunVersions(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json", "--deleted"}, {});
    if (arguments.Has("--help"))
        return ShowHelp(VersionsHelp);
    const bool json = arguments.Has("--json");
    if (arguments.Has("--deleted")) {
        arguments.Operands(0, "dovrani-cli versions NAME[@VERSION] [--json] | dovrani-cli versions --deleted [--json]");
        return ListDeleted(json);
    }
    const auto& operands = arguments.Operands(
        1, "dovrani-cli versions NAME[@VERSION] [--json] | dovrani-cli versions --deleted [--json]");
    // NAME@VERSION (any name a version has) lists that version alone.
    const TEntryOperand operand = EntryOperand(operands[0]);
    const std::string& name = operand.Name;
    const std::string file = name + std::string(EntryExtension);
    TEntryVersions store(".");
    std::vector<TEntryState> versions = store.States(file);
    // A first state with an empty Version stands for the entry itself, not a kept version. It is
    // dropped, leaving only kept versions, and hasEntry records that it was there.
    const bool hasEntry = !versions.empty() && versions.front().Version.empty();
    if (hasEntry)
        versions.erase(versions.begin());

    // Each version against the one kept after it, the newest against the
    // entry as it is now (when it has a file).
    std::vector<std::string> changed(versions.size());
    std::string next;
    // The newest version is compared with the entry's file only when that is a regular file.
    // Otherwise the newest has no next, and its count stays empty.
    bool hasNext = hasEntry && IsEntryFile(EntryPath(".", name));
    if (hasNext)
        next = ReadWholeFile(EntryPath(".", name));
    // Walks from the last index to the first, so next always holds the text after version i. With
    // v1, v2 and an entry file, v2 is compared with the file and v1 with v2.
    for (std::size_t i = versions.size(); i-- > 0;) {
        std::string text = ReadWholeFile(versions[i].Path);
        // The count of settings that differ between this version and the one after it, kept as
        // text so that an empty string marks "no next".
        changed[i] = hasNext ? std::to_string(TChangedSettings(text).Count(next)) : std::string();
        next = std::move(text);
        hasNext = true;
    }
    std::vector<std::size_t> shown;
    // A bare NAME equals the operand and shows every version. NAME@VERSION shows only the versions
    // whose Version matches, which may be none.
    for (std::size_t i = 0; i < versions.size(); ++i)
        if (operands[0] == name || versions[i].Version == operand.Version)
            shown.push_back(i);

    if (json) {
        std::cout << "[";
        const char* separator = "\n";
        for (const std::size_t i : shown) {
            const TEntryState& version = versions[i];
            const auto& record = version.Record;
            // An empty record field is written as JSON null.
            const auto text = [&](const std::string& value) { return value.empty() ? "null" : JsonString(value); };
            std::cout << separator << "  {\"name\": " << JsonString(name + "@" + VersionName(version.Version))
                      << ", \"time\": " << JsonString(UtcTime(version.Replaced))
                      << ", \"read\": " << JsonString(HistoryTime(version.Read))
                      << ", \"kept\": " << JsonString(HistoryTime(version.Since))
                      << ", \"cause\": " << (record ? text(record->Cause) : "null")
                      << ", \"address\": " << (record ? text(record->Address) : "null")
                      << ", \"mac\": " << (record ? text(record->Mac) : "null")
                      << ", \"changed\": " << (changed[i].empty() ? "null" : changed[i]) << "}";
            separator = ",\n";
        }
        std::cout << (shown.empty() ? "]\n" : "\n]\n");
        return ExitOk;
    }
    // The note appears only when no versions are kept at all; a NAME@VERSION that matches none
    // prints nothing.
    if (versions.empty())
        std::cout << "No versions of " << Printable(name) << " are kept.\n";
    for (const std::size_t i : shown) {
        std::cout << Printable(name) << "@" << Printable(VersionName(versions[i].Version)) << "  "
                  << Printable(StateText(versions[i]));
        if (!changed[i].empty())
            std::cout << "  " << changed[i] << (changed[i] == "1" ? " setting" : " settings") << " changed in the next";
        std::cout << "\n";
    }
    return ExitOk;
}
