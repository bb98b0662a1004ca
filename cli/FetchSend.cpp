// fetch and send: what the window's two gestures on the adapter do, with
// the same files and texts.
#include "Arguments.h"
#include "HistoryStep.h"
#include "CliError.h"
#include "Commands.h"
#include "Compare.h"
#include "device/DeviceHttp.h"
#include "device/PostTarget.h"
#include "Entries.h"
#include "fleet/EntryRename.h"
#include "fleet/EntrySource.h"
#include "fleet/AdapterReads.h"
#include "store/EntryVersions.h"
#include "Terminal.h"
#include "compare/SettingNames.h"
#include "compare/WriteCheck.h"
#include "text/Counted.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>

namespace {

const std::set<std::string> PageAndPasswordOptions = {"--page", "--password-file"};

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
            std::cout << ExchangeFailure("The adapter's present configuration can't be read at " + adapter.Address, e, notes) << std::endl;
        return DefaultPostUrl(adapter.Address);
    } catch (const std::exception& e) {
        if (tell)
            std::cout << "The adapter's present configuration can't be read at " << Printable(adapter.Address) << ": " << Printable(e.what()) << std::endl;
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

// What writing `entry` to the adapter read as `adapter` will do.
TSendPreview SendPreview(const TConfigurationSide& adapter, const TSipura& entry)
{
    return PreviewSend(adapter.Config.Values, *adapter.Details, entry.Values);
}

// "only S of its N settings are among the M settings of this adapter (P)".
std::string SharedShare(const TSendPreview& preview)
{
    const std::string& product = preview.Details.ProductName;
    return "only " + std::to_string(preview.Shared) + " of its " + Counted(preview.EntryFields, "setting")
        + " are among the " + Counted(preview.AdapterFields, "setting")
        + " of this adapter"
        + (product.empty() ? "" : " (" + Printable(product) + ")");
}

// Shows what writing the entry will do, with a warning when the entry looks
// made for another model.
void ShowSendPreview(const TSendPreview& preview)
{
    const TFieldComparison& comparison = preview.Comparison;
    ShowAdapterNames(preview.Details);
    for (const auto& row : comparison.Rows)
        if (row.State == TCompareState::Changed)
            std::cout << "  " << Printable(row.Caption.empty() ? row.Name : row.Caption) << " ("
                      << Printable(row.Name) << "): adapter now \"" << Printable(row.Left) << "\", entry \""
                      << Printable(row.Right) << "\"\n";
    if (comparison.Changed > 0)
        std::cout << Counted(comparison.Changed, "setting") << " will change\n";
    else if (preview.AlreadyThere())
        std::cout << "The adapter already has this configuration\n";
    else if (preview.Shared > 0)
        std::cout << (preview.Shared == 1 ? "The 1 setting this adapter shares with the entry won't change\n"
                                          : "None of the " + Counted(preview.Shared, "setting")
                                                + " this adapter shares with the entry will change\n");
    if (comparison.OnlyRight > 0)
        std::cout << Counted(comparison.OnlyRight, "setting") << " of this entry "
                  << (comparison.OnlyRight == 1 ? "is" : "are") << " unknown to this adapter\n";
    if (preview.OtherModel)
        std::cout << "Warning: " << SharedShare(preview)
                  << ": the entry may be for another model (--by-name writes it by setting name)\n";
    std::cout.flush();
}

// Matches the entry's settings with those of the adapter read as `adapter`
// by setting name, prints what will change (with `verbose`, every setting),
// the counts and the settings left out, and returns the adapter's fields
// with the entry's values: what is written.
TSipuraValues PrepareByName(const TConfigurationSide& adapter, const TEntryOperand& operand, const std::string& name,
                            const std::string& folder, const TSipura& entry, bool verbose)
{
    const TPageDetails entryPage = ReadPageDetails(KeptPage(operand, name, folder));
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
        case TCompareState::Same: {
            const bool notUnique = std::find(match.NotUnique.begin(), match.NotUnique.end(), row.Name)
                                   != match.NotUnique.end();
            if (row.Masked)
                std::cout << "  " << Printable(row.Name) << ": left out\n";
            else if (notUnique)
                std::cout << "  " << Printable(row.Name) << ": " << NotUniqueReason << "\n";
            else if (verbose)
                std::cout << "  " << Printable(row.Name) << ": the same\n";
            break;
        }
        case TCompareState::OnlyRight:
            if (verbose)
                std::cout << "  " << Printable(row.Name) << ": only in the entry\n";
            break;
        case TCompareState::OnlyLeft:
            if (verbose)
                std::cout << "  " << Printable(row.Name) << ": only on the adapter\n";
            break;
        }
    }
    std::cout << Counted(match.Matched.size(), "setting") << " matched, " << comparison.Changed << " will change; "
              << match.OnlyEntry.size() << " only in the entry, " << match.OnlyAdapter.size()
              << " only on the adapter, " << match.LeftOut.size()
              << " left out (masked, or a choice the adapter doesn't offer)";
    if (!match.NotUnique.empty())
        std::cout << "; " << match.NotUnique.size() << " " << NotUniqueReason;
    std::cout << (verbose ? "" : "; --verbose lists every setting") << std::endl;
    return WriteByName(match, adapter.Config.Values);
}

// How long the adapter is given to show its configuration again after a
// write, when it is read back to check the write.
constexpr std::chrono::seconds CheckLimit{60};

// Reads the adapter back after `written` went to it and says whether every
// setting took. Returns the exit status: 1 when any did not, or when the
// adapter could not be read back in time.
int ReadBackAndCheck(TDeviceHttp& http, const TAdapterPlace& adapter, const std::string& name,
                     const TSipuraValues& written)
{
    // An empty configuration sets nothing that could be checked.
    if (written.Count() == 0)
        return ExitOk;
    std::cout << "Checking " << Printable(name) << " on Sipura" << std::endl;
    std::exception_ptr lastFailure;
    const std::optional<TSendPreview> readBack = ReadBackAfterWrite(
        written, std::chrono::steady_clock::now() + CheckLimit, SleepingReadBackWays(http, adapter.Address, adapter.PagePath, lastFailure));
    if (!readBack)
        throw TCliError(ExitFailed, "could not check " + name + " on Sipura at " + adapter.Address
                                        + ": the adapter's configuration could not be read within "
                                        + std::to_string(CheckLimit.count()) + " s (--no-check skips the check)");
    const TWriteCheck check = CheckSend(*readBack, written);
    const std::string masked = MaskedText(check);
    if (!check.DidNotTake.empty())
        throw TCliError(ExitFailed, std::to_string(check.DidNotTake.size()) + " of the "
                                        + Counted(check.Checked, "setting") + " of " + Printable(name)
                                        + " did not take on Sipura at " + Printable(adapter.Address)
                                        + ": the adapter refused or ignores them" + masked + "\n"
                                        + DidNotTakeText(check, check.DidNotTake.size()));
    std::cout << AllTookText(check) << std::endl;
    return ExitOk;
}

} // namespace

int RunFetch(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--allow-basic", NoPushOption}, PageAndPasswordOptions);
    if (arguments.Has("--help"))
        return ShowHelp(FetchHelp);
    const auto& operands = arguments.Operands(2, "dovrani-cli fetch ADDRESS NAME [--page PATH] [--password-file FILE]");
    const TAdapterPlace adapter = AdapterPlace(operands[0], arguments.Value("--page"));
    const std::string& address = adapter.Address;
    const std::string& name = operands[1];
    CheckNewEntryName(name);
    TCredentialSource credentials = CredentialsFrom(arguments);

    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    std::cout << "Copying Sipura configuration to " << Printable(name) << std::endl;
    RecoverFolder(".");
    TFetched fetched;
    try {
        fetched = FetchIntoEntry(http, adapter, ".", name);
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura at " + address, e, notes));
    }
    std::cout << "Sipura configuration copied to " << Printable(name) << VoiceNoteText(fetched) << std::endl;
    THistoryStep(".", {"Fetch " + name + " from " + address, std::nullopt}, arguments).Finish();
    return ExitOk;
}

int RunSend(const std::vector<std::string>& words)
{
    TArguments arguments(words,
                         {"--help", "--yes", "--by-name", "--any-model", "--to-another-adapter", "--no-check",
                          "--verbose", "--allow-basic"},
                         {"--page", "--password-file", "--dir"});
    if (arguments.Has("--help"))
        return ShowHelp(SendHelp);
    const char* usage = "dovrani-cli send [ADDRESS] NAME [--dir DIR] [--yes] [--by-name] [--any-model]\n"
                        "                        [--to-another-adapter] [--no-check] [--verbose] [--page PATH]\n"
                        "                        [--password-file FILE]";
    const auto& operands = arguments.Operands(arguments.AllOperands().size() == 1 ? 1 : 2, usage);
    const std::string folder = arguments.Value("--dir").value_or(".");
    if (folder.empty())
        throw UsageError("--dir needs a folder");
    // An entry, or a version of one kept by a fetch, a backup or an apply.
    const std::string& name = operands.back();
    const TEntryOperand operand = EntryOperand(name, folder);
    // Without an address, the entry goes to the listed adapter it is kept for.
    const TAdapterPlace adapter = operands.size() == 2 ? AdapterPlace(operands[0], arguments.Value("--page"))
                                                       : ListedAdapterPlace(folder, operand.Name, arguments.Value("--page"));
    const std::string& address = adapter.Address;
    const bool ask = !arguments.Has("--yes");
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused, "not sent: there is no terminal to ask on; add --yes to send " + name
                                         + " without asking");
    TCredentialSource credentials = CredentialsFrom(arguments);

    TSipura entry;
    LoadEntry(operand, entry, folder);
    // An entry without settings (one whose fetch never happened) would set
    // nothing and look written.
    if (entry.Values.Count() == 0)
        throw TCliError(ExitRefused, "not sent: " + name + " holds no settings; fetch it from an adapter first");
    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    // --yes answers the question, nothing else: the page is read (its form
    // names where the write goes) and the guard against another model holds.
    std::optional<TConfigurationSide> adapterSide;
    std::string postUrl;
    TSipuraValues written = entry.Values;
    if (arguments.Has("--by-name")) {
        // Nothing can be matched without the adapter's page.
        TConfigurationSide side;
        try {
            FetchAdapterSide(http, adapter, side);
        } catch (const DeviceError& e) {
            throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura at " + address, e, notes));
        }
        written = PrepareByName(side, operand, name, folder, entry, arguments.Has("--verbose"));
        postUrl = side.PostUrl;
    } else {
        postUrl = ReadBeforeWrite(http, adapter, notes, ask, adapterSide);
    }
    std::optional<TSendPreview> preview;
    if (adapterSide)
        preview = SendPreview(*adapterSide, entry);
    if (ask && preview)
        ShowSendPreview(*preview);
    if (!ask && preview && preview->OtherModel && !arguments.Has("--any-model"))
        throw TCliError(ExitRefused, "not sent: " + name + " may be for another model: " + SharedShare(*preview)
                                         + " at " + address
                                         + "; add --by-name to write it by setting name, or --any-model to write it"
                                           " as it is");
    // One adapter's configuration never goes to another without a word.
    const std::string another = AnotherAdapterReason(
        folder, operand.Name, operand.Version, address,
        adapterSide && adapterSide->Details ? adapterSide->Details->MacAddress : std::string());
    if (!another.empty() && !arguments.Has("--to-another-adapter")) {
        if (!ask)
            throw TCliError(ExitRefused, "not sent: " + another
                                             + "; add --to-another-adapter to write it to this adapter all the same");
        std::cout << "Another adapter: " << another << std::endl;
    }
    if (ask
        && !AskYesNo("Are you sure you want to overwrite your current Sipura configuration with the " + Printable(name)
                     + " configuration"))
        throw TCliError(ExitRefused, "not sent: not confirmed");

    std::cout << "Copying " << Printable(name) << " to Sipura" << std::endl;
    TSipura body;
    body.Values = written;
    try {
        http.SendTo(address, postUrl, body.BuildPostData());
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to save configuration to Sipura at " + address, e, notes));
    }
    std::cout << Printable(name) << " copied to Sipura" << std::endl;
    if (arguments.Has("--no-check"))
        return ExitOk;
    return ReadBackAndCheck(http, adapter, name, written);
}
