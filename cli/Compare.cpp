/*
 * Builds the two sides of a comparison and prints their differences. An operand starting with
 * "adapter:" is fetched from the adapter over HTTP with the command's credentials; any other
 * operand names an entry of the folder, optionally NAME@VERSION, read from its file or from a kept
 * version. CompareSides matches the values, hides masked settings and adds captions from a page's
 * details. PrintDifferences and PrintDifferencesJson then write only the rows whose state isn't
 * Same.
 */
#include "Compare.h"

#include "CliError.h"
#include "Commands.h"
#include "device/DeviceHttp.h"
#include "device/PostTarget.h"
#include "Entries.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "store/StateNames.h"
#include "files/FileReplace.h"
#include "JsonText.h"
#include "Terminal.h"

#include <sys/stat.h>

#include <stdexcept>

namespace {

constexpr std::string_view AdapterPrefix = "adapter:";

bool IsFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool Differs(const TCompareRow& row)
{
    return row.State != TCompareState::Same;
}

std::string Shown(const TCompareRow& row, bool left)
{
    // Absent wins over masked: a masked setting missing on this side still shows "(none)".
    bool present = left ? row.State != TCompareState::OnlyRight : row.State != TCompareState::OnlyLeft;
    if (!present)
        return "(none)";
    if (row.Masked)
        return "(not shown)";
    return "\"" + Printable(left ? row.Left : row.Right) + "\"";
}

std::string JsonValue(const TCompareRow& row, bool left)
{
    bool present = left ? row.State != TCompareState::OnlyRight : row.State != TCompareState::OnlyLeft;
    // Masked or absent values are null, so a masked value never reaches the JSON.
    return present && !row.Masked ? JsonString(left ? row.Left : row.Right) : "null";
}

const char* StateName(TCompareState state)
{
    switch (state) {
    case TCompareState::Changed: return "changed";
    case TCompareState::OnlyLeft: return "onlyLeft";
    case TCompareState::OnlyRight: return "onlyRight";
    case TCompareState::Same: break;
    }
    return "same";
}

} // namespace

void FetchAdapterSide(TDeviceHttp& http, const TAdapterPlace& adapter, TConfigurationSide& side)
{
    // Details and the post URL are taken from the page data before it is cleared; after this the
    // side holds only the parsed values.
    FetchConfiguration(http, adapter, side.Config);
    side.Details = ReadPageDetails(side.Config.Data);
    side.PostUrl = PostUrl(adapter.Address, adapter.PagePath, side.Config.Data);
    side.Config.Data.clear();
}

TConfigurationSide LoadSide(const std::string& operand, const TCredentialSource& credentials,
                            const std::optional<std::string>& pagePath)
{
    TConfigurationSide side;
    side.Label = operand;
    // rfind from position 0 can only match at the start, which makes this a prefix test.
    if (operand.rfind(AdapterPrefix, 0) == 0) {
        const TAdapterPlace adapter = AdapterPlace(operand.substr(AdapterPrefix.size()), pagePath);
        const std::string& address = adapter.Address;
        TDeviceHttp http;
        TLoginNotes notes;
        UseLogin(http, credentials.Provider(address, notes));
        try {
            FetchAdapterSide(http, adapter, side);
        } catch (const DeviceError& e) {
            // A failed exchange ends with ExitFailed and the login hint when there is one.
            throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura at " + address, e, notes));
        }
        return side;
    }

    const TEntryOperand entry = EntryOperand(operand);
    LoadEntry(entry, side.Config);
    // The captions of a kept page are a help, never a need: a page that
    // can't be read leaves the settings named by their numbers.
    try {
        // The kept page is looked up in the current folder.
        const std::string file = EntryPath(".", entry.Name);
        const auto page = entry.Version.empty() ? TKeptPages().Current(file)
                                                : TKeptPages().OfVersion(file, entry.Version);
        if (page)
            side.KeptDetails = ReadPageDetails(*page);
    } catch (const std::exception&) {
    }
    return side;
}

TEntryOperand EntryOperand(const std::string& operand, const std::string& folder)
{
    const std::size_t at = operand.rfind('@');
    // The last '@' splits name and version, unless the whole operand already names an entry file.
    // "a@b" with a file of that name is the entry "a@b"; otherwise "a@b@-1" is entry "a@b",
    // version "-1".
    if (at == std::string::npos || IsFile(EntryPath(folder, operand))) {
        CheckEntryName(operand);
        return {operand, {}};
    }
    TEntryOperand entry{operand.substr(0, at), operand.substr(at + 1)};
    CheckEntryName(entry.Name);
    if (entry.Version.empty() || entry.Version.find('/') != std::string::npos)
        throw UsageError("no such version: " + operand);
    // latest, -N, a local date or moment, or a version's own name.
    const auto states = TEntryVersions(folder).States(entry.Name + std::string(EntryExtension));
    try {
        // FindState's error, such as an unknown version, becomes a usage error; on success the
        // version is replaced by that state's own name.
        entry.Version = states[FindState(states, entry.Version, entry.Name)].Version;
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
    return entry;
}

void LoadEntry(const TEntryOperand& entry, TSipura& config, const std::string& folder)
{
    if (entry.Version.empty())
        config.LoadFromFile(EntryPath(folder, entry.Name));
    else
        config.LoadFromText(TEntryVersions(folder).Read(entry.Name + std::string(EntryExtension), entry.Version));
}

std::string KeptPage(const TEntryOperand& entry, const std::string& operand, const std::string& folder)
{
    const std::string file = entry.Name + std::string(EntryExtension);
    if (entry.Version.empty())
        return TKeptPages(folder).RequireCurrent(file, operand);
    // A kept version with no page kept for it is an error here, unlike in LoadSide, which goes on
    // without one.
    if (auto page = TKeptPages(folder).OfVersion(file, entry.Version))
        return std::move(*page);
    throw std::runtime_error("no page is kept for " + operand);
}

TFieldComparison CompareSides(const TConfigurationSide& left, const TConfigurationSide& right)
{
    TNameSet masked;
    // A setting masked on either live page is masked on both sides.
    for (const auto* side : {&left, &right})
        if (side->Details)
            masked.merge(side->Details->MaskedNames());
    TFieldComparison comparison = CompareFields(left.Config.Values, right.Config.Values, masked);
    // Captions come from the first details found, in this order: left page, right page, left kept
    // page, right kept page.
    for (const auto* details : {&left.Details, &right.Details, &left.KeptDetails, &right.KeptDetails})
        if (*details) {
            AddCaptions(comparison, **details);
            break;
        }
    return comparison;
}

void PrintDifferences(std::ostream& out, const TFieldComparison& comparison, const std::string& leftLabel,
                      const std::string& rightLabel)
{
    out << "< " << Printable(leftLabel) << "\n> " << Printable(rightLabel) << "\n";
    for (const auto& row : comparison.Rows) {
        if (!Differs(row))
            continue;
        if (row.Caption.empty() || row.Caption == row.Name)
            out << Printable(row.Name) << "\n";
        else
            out << Printable(row.Caption) << " (" << Printable(row.Name) << ")\n";
        out << "  < " << Shown(row, true) << "\n  > " << Shown(row, false) << "\n";
    }
    // E.g. 1 changed, 2 only left and 0 only right gives "3 settings differ (1 changed, 2 only in
    // A, 0 only in B)".
    const std::size_t count = comparison.Changed + comparison.OnlyLeft + comparison.OnlyRight;
    if (count == 0)
        out << "No settings differ\n";
    else
        out << count << (count == 1 ? " setting differs" : " settings differ") << " (" << comparison.Changed
            << " changed, " << comparison.OnlyLeft << " only in " << Printable(leftLabel) << ", "
            << comparison.OnlyRight << " only in " << Printable(rightLabel) << ")\n";
}

void PrintDifferencesJson(std::ostream& out, const TFieldComparison& comparison, const std::string& leftLabel,
                          const std::string& rightLabel)
{
    const std::size_t count = comparison.Changed + comparison.OnlyLeft + comparison.OnlyRight;
    out << "{\"left\": " << JsonString(leftLabel) << ", \"right\": " << JsonString(rightLabel)
        << ", \"count\": " << count << ", \"changed\": " << comparison.Changed
        << ", \"onlyLeft\": " << comparison.OnlyLeft << ", \"onlyRight\": " << comparison.OnlyRight
        << ",\n \"differences\": [";
    // The first row follows a newline and indent, and each later one also a comma.
    const char* separator = "\n  ";
    for (const auto& row : comparison.Rows) {
        if (!Differs(row))
            continue;
        out << separator << "{\"caption\": " << (row.Caption.empty() ? "null" : JsonString(row.Caption))
            << ", \"name\": " << JsonString(row.Name) << ", \"state\": \"" << StateName(row.State)
            << "\", \"masked\": " << (row.Masked ? "true" : "false")
            << ", \"left\": " << JsonValue(row, true) << ", \"right\": " << JsonValue(row, false) << "}";
        separator = ",\n  ";
    }
    // With no rows the array closes on the same line as its "[".
    out << (count == 0 ? "]}\n" : "\n]}\n");
}
