// fetch and send: what the window's two gestures on the adapter do, with
// the same files and texts.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Compare.h"
#include "device/DeviceHttp.h"
#include "Entries.h"
#include "Terminal.h"
#include "compare/SettingNames.h"
#include "store/KeptPages.h"

#include <unistd.h>

#include <iostream>
#include <optional>

namespace {

const std::set<std::string> PasswordOption = {"--password-file"};

// Under this share of the entry's settings found on the adapter, the entry
// is likely from another model.
constexpr double ModelGuardShare = 0.9;

// Reads the adapter and shows what writing `entry` to it will do, with a
// warning when the entry looks made for another model.
void ShowSendPreview(TDeviceHttp& http, const std::string& address, const TSipura& entry, const TLoginNotes& notes)
{
    TConfigurationSide adapter;
    try {
        FetchAdapterSide(http, address, adapter);
    } catch (const DeviceError& e) {
        std::cout << ExchangeFailure("The adapter's present configuration can't be read", e, notes) << std::endl;
        return;
    } catch (const std::exception& e) {
        std::cout << "The adapter's present configuration can't be read: " << Printable(e.what()) << std::endl;
        return;
    }
    TFieldComparison comparison = CompareFields(entry.Values, adapter.Config.Values, adapter.Details->MaskedNames());
    AddCaptions(comparison, *adapter.Details);

    const std::string& product = adapter.Details->ProductName;
    const std::string& version = adapter.Details->SoftwareVersion;
    if (!product.empty() || !version.empty())
        std::cout << "Adapter: " << Printable(product.empty() ? "unknown product" : product)
                  << (version.empty() ? "" : ", software version " + Printable(version)) << "\n";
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

// Reads the adapter, matches the entry's settings with the adapter's by
// setting name, prints the match, and returns the body that writes the
// entry under the adapter's own field numbers.
std::string PrepareByName(TDeviceHttp& http, const std::string& address, const std::string& name,
                          const TSipura& entry, const TLoginNotes& notes)
{
    const TPageDetails entryPage =
        ReadPageDetails(TKeptPages().RequireCurrent(name + std::string(EntryExtension), name));
    TConfigurationSide adapter;
    try {
        FetchAdapterSide(http, address, adapter);
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura", e, notes));
    }
    const TByNameMatch match = MatchByName(entry.Values, entryPage, adapter.Config.Values, *adapter.Details);
    const TFieldComparison comparison = ByNameComparison(match, adapter.Config.Values);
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
    TArguments arguments(words, {"--help"}, PasswordOption);
    if (arguments.Has("--help"))
        return ShowHelp(FetchHelp);
    const auto& operands = arguments.Operands(2, "dovrani-cli fetch ADDRESS NAME [--password-file FILE]");
    const std::string& address = operands[0];
    const std::string& name = operands[1];
    CheckEntryName(name);
    TCredentialSource credentials = CredentialsFrom(arguments);

    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    std::cout << "Copying Sipura configuration to " << name << std::endl;
    try {
        FetchIntoEntry(http, address, ".", name);
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura", e, notes));
    }
    std::cout << "Sipura configuration copied to " << name << std::endl;
    return ExitOk;
}

int RunSend(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes", "--by-name"}, PasswordOption);
    if (arguments.Has("--help"))
        return ShowHelp(SendHelp);
    const auto& operands =
        arguments.Operands(2, "dovrani-cli send ADDRESS NAME [--yes] [--by-name] [--password-file FILE]");
    const std::string& address = operands[0];
    const std::string& name = operands[1];
    CheckEntryName(name);
    const bool ask = !arguments.Has("--yes");
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused, "not sent: there is no terminal to ask on; add --yes to send " + name
                                         + " without asking");
    TCredentialSource credentials = CredentialsFrom(arguments);

    TSipura entry;
    entry.LoadFromFile(EntryPath(".", name));
    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    std::optional<std::string> byName;
    if (arguments.Has("--by-name"))
        byName = PrepareByName(http, address, name, entry, notes);
    else if (ask)
        ShowSendPreview(http, address, entry, notes);
    if (ask) {
        if (!AskYesNo("Are you sure you want to overwrite your current Sipura configuration with the " + name
                      + " configuration"))
            throw TCliError(ExitRefused, "not sent: not confirmed");
    }

    std::cout << "Copying " << name << " to Sipura" << std::endl;
    try {
        http.Send(address, byName ? *byName : entry.BuildPostData());
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to save configuration to Sipura", e, notes));
    }
    std::cout << name << " copied to Sipura" << std::endl;
    return ExitOk;
}
