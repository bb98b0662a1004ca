// fetch and send: what the window's two gestures on the adapter do, with
// the same files and texts.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Compare.h"
#include "device/DeviceHttp.h"
#include "device/PostTarget.h"
#include "Entries.h"
#include "store/EntryVersions.h"
#include "Terminal.h"
#include "compare/SettingNames.h"

#include <unistd.h>

#include <iostream>
#include <optional>

namespace {

const std::set<std::string> PageAndPasswordOptions = {"--page", "--password-file"};

// Under this share of the entry's settings found on the adapter, the entry
// is likely from another model.
constexpr double ModelGuardShare = 0.9;

// Reads the adapter's page, which every write does first: its form names
// where the write goes. Returns that place, and the page in `adapterSide`;
// when the page can't be read, says why when `tell` and returns the default
// place with no page.
std::string ReadBeforeWrite(TDeviceHttp& http, const TAdapterPlace& adapter, const TLoginNotes& notes, bool tell,
                            std::optional<TConfigurationSide>& adapterSide)
{
    TConfigurationSide side;
    try {
        FetchAdapterSide(http, adapter, side);
    } catch (const DeviceError& e) {
        if (tell)
            std::cout << ExchangeFailure("The adapter's present configuration can't be read", e, notes) << std::endl;
        return DefaultPostUrl(adapter.Address);
    } catch (const std::exception& e) {
        if (tell)
            std::cout << "The adapter's present configuration can't be read: " << Printable(e.what()) << std::endl;
        return DefaultPostUrl(adapter.Address);
    }
    adapterSide = std::move(side);
    return adapterSide->PostUrl;
}

// The adapter's product and software version, when its page names them.
void ShowAdapterNames(const TPageDetails& details)
{
    const std::string& product = details.ProductName;
    const std::string& version = details.SoftwareVersion;
    if (!product.empty() || !version.empty())
        std::cout << "Adapter: " << Printable(product.empty() ? "unknown product" : product)
                  << (version.empty() ? "" : ", software version " + Printable(version)) << "\n";
}

// Shows what writing `entry` to the adapter read as `adapter` will do, with
// a warning when the entry looks made for another model.
void ShowSendPreview(const TConfigurationSide& adapter, const TSipura& entry)
{
    TFieldComparison comparison = CompareFields(entry.Values, adapter.Config.Values, adapter.Details->MaskedNames());
    AddCaptions(comparison, *adapter.Details);

    const std::string& product = adapter.Details->ProductName;
    ShowAdapterNames(*adapter.Details);
    for (const auto& row : comparison.Rows)
        if (row.State == TCompareState::Changed)
            std::cout << "  " << Printable(row.Caption.empty() ? row.Name : row.Caption) << " ("
                      << Printable(row.Name) << "): adapter now \"" << Printable(row.Right) << "\", entry \""
                      << Printable(row.Left) << "\"\n";
    if (comparison.Changed == 0)
        std::cout << "The adapter already has this configuration\n";
    else
        std::cout << comparison.Changed << " settings will change\n";
    if (comparison.OnlyLeft > 0)
        std::cout << comparison.OnlyLeft << " settings of this entry are unknown to this adapter\n";

    if (comparison.LeftCount > 0 && comparison.LeftShareOnRight() < ModelGuardShare)
        std::cout << "Warning: only " << comparison.LeftCount - comparison.OnlyLeft << " of the entry's "
                  << comparison.LeftCount << " settings are on this adapter, which has "
                  << adapter.Config.Values.Count() << (product.empty() ? "" : " (" + Printable(product) + ")")
                  << ": the entry may be for another model\n";
    std::cout.flush();
}

// Matches the entry's settings with those of the adapter read as `adapter`
// by setting name, prints the match, and returns the body that writes the
// entry under the adapter's own field numbers.
std::string PrepareByName(const TConfigurationSide& adapter, const TEntryOperand& operand, const std::string& name,
                          const TSipura& entry)
{
    const TPageDetails entryPage = ReadPageDetails(KeptPage(operand, name));
    const TByNameMatch match = MatchByName(entry.Values, entryPage, adapter.Config.Values, *adapter.Details);
    const TFieldComparison comparison = ByNameComparison(match, adapter.Config.Values);
    ShowAdapterNames(*adapter.Details);
    std::cout << "By setting name:\n";
    for (const auto& row : comparison.Rows) {
        switch (row.State) {
        case TCompareState::Changed:
            std::cout << "  " << Printable(row.Name) << ": adapter now \"" << Printable(row.Left) << "\", entry \""
                      << Printable(row.Right) << "\"\n";
            break;
        case TCompareState::Same:
            std::cout << "  " << Printable(row.Name) << (row.Masked ? ": left out" : ": the same") << "\n";
            break;
        case TCompareState::OnlyRight: std::cout << "  " << Printable(row.Name) << ": only in the entry\n"; break;
        case TCompareState::OnlyLeft: std::cout << "  " << Printable(row.Name) << ": only on the adapter\n"; break;
        }
    }
    std::cout << match.Matched.size() << " settings matched, " << comparison.Changed << " will change; "
              << match.OnlyEntry.size() << " only in the entry, " << match.OnlyAdapter.size()
              << " only on the adapter, " << match.LeftOut.size()
              << " left out (masked, or a choice the adapter doesn't offer)" << std::endl;
    TSipura written;
    written.Values = WriteByName(match, adapter.Config.Values);
    return written.BuildPostData();
}

} // namespace

int RunFetch(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--allow-basic"}, PageAndPasswordOptions);
    if (arguments.Has("--help"))
        return ShowHelp(FetchHelp);
    const auto& operands = arguments.Operands(2, "dovrani-cli fetch ADDRESS NAME [--page PATH] [--password-file FILE]");
    const TAdapterPlace adapter = AdapterPlace(operands[0], arguments.Value("--page"));
    const std::string& address = adapter.Address;
    const std::string& name = operands[1];
    CheckEntryName(name);
    TCredentialSource credentials = CredentialsFrom(arguments);

    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    std::cout << "Copying Sipura configuration to " << Printable(name) << std::endl;
    TEntryVersions(".").RemoveLeftovers();
    try {
        FetchIntoEntry(http, adapter, ".", name);
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura", e, notes));
    }
    std::cout << "Sipura configuration copied to " << Printable(name) << std::endl;
    return ExitOk;
}

int RunSend(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes", "--by-name", "--allow-basic"}, PageAndPasswordOptions);
    if (arguments.Has("--help"))
        return ShowHelp(SendHelp);
    const auto& operands = arguments.Operands(
        2, "dovrani-cli send ADDRESS NAME [--yes] [--by-name] [--page PATH] [--password-file FILE]");
    const TAdapterPlace adapter = AdapterPlace(operands[0], arguments.Value("--page"));
    const std::string& address = adapter.Address;
    // An entry, or a version of one kept by a fetch, a backup or an apply.
    const std::string& name = operands[1];
    const TEntryOperand operand = EntryOperand(name);
    const bool ask = !arguments.Has("--yes");
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused, "not sent: there is no terminal to ask on; add --yes to send " + name
                                         + " without asking");
    TCredentialSource credentials = CredentialsFrom(arguments);

    TSipura entry;
    LoadEntry(operand, entry);
    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    // --yes skips the question, not the read: the page names where the
    // write goes.
    std::optional<TConfigurationSide> adapterSide;
    std::string postUrl;
    std::optional<std::string> byName;
    if (arguments.Has("--by-name")) {
        // Nothing can be matched without the adapter's page.
        TConfigurationSide side;
        try {
            FetchAdapterSide(http, adapter, side);
        } catch (const DeviceError& e) {
            throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura", e, notes));
        }
        byName = PrepareByName(side, operand, name, entry);
        postUrl = side.PostUrl;
    } else {
        postUrl = ReadBeforeWrite(http, adapter, notes, ask, adapterSide);
    }
    if (ask) {
        if (adapterSide)
            ShowSendPreview(*adapterSide, entry);
        if (!AskYesNo("Are you sure you want to overwrite your current Sipura configuration with the " + Printable(name)
                      + " configuration"))
            throw TCliError(ExitRefused, "not sent: not confirmed");
    }

    std::cout << "Copying " << Printable(name) << " to Sipura" << std::endl;
    try {
        http.SendTo(address, postUrl, byName ? *byName : entry.BuildPostData());
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to save configuration to Sipura", e, notes));
    }
    std::cout << Printable(name) << " copied to Sipura" << std::endl;
    return ExitOk;
}
