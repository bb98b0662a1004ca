/*
 * Builds the confirmation asked before an entry is written to the adapter. ConfirmSend loads the
 * entry and fetches the adapter's page under a busy cursor, with TStatusKept saving and restoring
 * the status text. It then turns the page into a TSendPreview, and PreviewText writes that preview
 * beneath the question. When no usable preview comes out, the plain question is asked, with the
 * reason the adapter couldn't be read if there is one. A preview flagged as another model becomes
 * a warning that defaults to No. When the caller passed byName, that warning offers a third
 * answer, which hands over to ConfirmByName to match settings by name and ask once more.
 */
#include "commands/SendPreview.h"

#include "commands/CommandHost.h"
#include "commands/CommandOutcome.h"
#include "compare/SettingNames.h"
#include "store/KeptPages.h"

#include <exception>
#include <optional>

namespace {

// "Adapter: " with the product and software version its page names; empty
// when it names neither.
std::string AdapterNames(const TPageDetails& details)
{
    // Both empty gives an empty string, so callers can test for it and skip the line. With only a
    // version, the text is "Adapter: software version X", with no stray comma.
    if (details.ProductName.empty() && details.SoftwareVersion.empty())
        return {};
    std::string text = "Adapter: " + details.ProductName;
    // The comma goes in only after a product name: product "P1" and version "2.0" give "Adapter:
    // P1, software version 2.0".
    if (!details.SoftwareVersion.empty())
        text += (details.ProductName.empty() ? "" : ", ") + std::string("software version ") + details.SoftwareVersion;
    return text;
}

}  // namespace

// Every line but the first is started with "\n"; the other-model line instead ends with its own
// newline. At most one of the three count lines is written, tried in order: changes, already
// there, then shared but unchanged. With nothing changed, not already there and nothing shared,
// none of them appears.
std::string PreviewText(const TSendPreview& preview)
{
    const TFieldComparison& comparison = preview.Comparison;
    std::string text;
    if (preview.OtherModel) {
        const std::string product =
            preview.Details.ProductName.empty() ? "this adapter" : "this " + preview.Details.ProductName;
        text += "This entry may be for another model: only " + std::to_string(preview.Shared) + " of its "
            + std::to_string(preview.EntryFields) + " settings are among the "
            + std::to_string(preview.AdapterFields) + " settings of " + product + ".\n";
    }
    if (comparison.Changed > 0)
        text += std::to_string(comparison.Changed) + " settings will change";
    else if (preview.AlreadyThere())
        text += "The adapter already has this configuration";
    else if (preview.Shared > 0)
        text += "None of the " + std::to_string(preview.Shared) + " settings this adapter shares with the entry will change";
    // With Changed 0, Shared 0 and not already there, the text so far ends with the other-model
    // line's own newline, so no second one is added before the hint.
    if (preview.OtherModel)
        text += std::string(comparison.Changed > 0 || preview.Shared > 0 ? "\n" : "")
            + "Write by Setting Name matches the entry's settings with this adapter's by their names";
    // OnlyRight counts entry settings that have no field on the adapter; they are reported apart
    // from Changed.
    if (comparison.OnlyRight > 0)
        text += "\n" + std::to_string(comparison.OnlyRight) + " settings of this entry are unknown to this adapter";
    const std::string names = AdapterNames(preview.Details);
    if (!names.empty())
        text += "\n" + names;
    return text;
}

namespace {

// The status text in force is shown again when the preview is over.
class TStatusKept {
public:
    // The status text is captured at construction and written back by the destructor, so any text
    // set while the adapter is read is replaced on every way out of the scope, exceptions
    // included.
    explicit TStatusKept(TCommandHost& host) : Host(host), Text(host.StatusText()) {}
    ~TStatusKept() { Host.SetStatusText(Text); }
    // Copying is deleted, so the saved text is written back exactly once, by one destructor.
    TStatusKept(const TStatusKept&) = delete;
    TStatusKept& operator=(const TStatusKept&) = delete;

private:
    TCommandHost& Host;
    std::string Text;
};

// Matches the entry with the adapter that gave `page` by setting name,
// shows the match and asks again; on Yes, `byName` receives what to write.
TAnswer ConfirmByName(TCommandHost& host, const std::string& name, const std::string& file, const TSipura& entry,
                      const std::string& page, const TPageDetails& adapterDetails,
                      std::optional<TSipuraValues>& byName)
{
    // The page kept with the entry supplies the entry-side details MatchByName needs; the adapter
    // side uses the details from this fetch.
    const TPageDetails entryDetails = ReadPageDetails(TKeptPages().RequireCurrent(file, name));
    TSipura adapter;
    // The fetched page is parsed again into a fresh TSipura, so its values are at hand for
    // MatchByName and WriteByName.
    adapter.Data = page;
    adapter.ParsePage();
    const TByNameMatch match = MatchByName(entry.Values, entryDetails, adapter.Values, adapterDetails);
    const TFieldComparison comparison = ByNameComparison(match, adapter.Values);

    TBoxExtras extras;
    extras.Informative = std::to_string(match.Matched.size()) + " settings matched by setting name, "
        + std::to_string(comparison.Changed) + " will change\n" + std::to_string(match.OnlyEntry.size())
        + " settings of this entry are not on this adapter\n" + std::to_string(match.OnlyAdapter.size())
        + " settings of this adapter are not in this entry\n" + std::to_string(match.LeftOut.size())
        + " settings left out (masked passwords, choices this adapter doesn't offer)";
    if (const std::string names = AdapterNames(adapterDetails); !names.empty())
        extras.Informative += "\n" + names;
    // With no setting matched, the default answer is No, so Enter alone doesn't write a match that
    // pairs nothing.
    extras.Default = match.Matched.empty() ? TAnswer::No : TAnswer::Yes;
    // The comparison is shown with false, where ShowAdapterAndEntry passes true, the flag that
    // starts with only the differences.
    extras.ShowDetails = [&] {
        host.ShowComparison(name + " and the adapter by setting name", "Adapter now", "Entry", comparison, false);
    };
    const TAnswer answer = ShowMessageBox("Are you sure you want to write the " + name
                                              + " configuration to this adapter by setting name",
                                          TMsgKind::Confirmation, extras);
    // byName is set only on Yes; any other answer leaves it as it was and is returned unchanged.
    if (answer == TAnswer::Yes)
        byName = WriteByName(match, adapter.Values);
    return answer;
}

}  // namespace

void ShowAdapterAndEntry(TCommandHost& host, const std::string& name, const TFieldComparison& comparison)
{
    host.ShowComparison(name + " and the adapter", "Adapter now", "Entry", comparison, true);
}

TAnswer ConfirmSend(TCommandHost& host, const std::string& name, const std::string& file,
                    std::optional<TSipuraValues>* byName)
{
    const std::string question =
        "Are you sure you want to overwrite your current Sipura configuration with the " + name + " configuration";

    std::optional<TSendPreview> preview;
    std::string page;
    TSipura entry;
    // A failed load skips the fetch: with no entry values there is nothing to compare, so the
    // plain question is asked.
    bool entryRead = true;
    std::string unread;  // why the adapter could not be read
    try {
        entry.LoadFromFile(file);
    } catch (const std::exception&) {
        // Reported as ever once the write reads it.
        entryRead = false;
    }
    if (entryRead) {
        // The saved status text comes back when this block ends, before any box is shown.
        TStatusKept status(host);
        host.SetStatusText("Comparing " + name + " with Sipura");
        TBusyCursor busy;
        try {
            host.StartAdapterCommand();
            page = host.FetchAdapterPage();
        } catch (const DeviceCancelled&) {
            // Cancelling the fetch ends the command with None and no box.
            return TAnswer::None;
        } catch (const DeviceError& error) {
            // A login box the user closed ends the command there.
            if (host.LoginClosed())
                return TAnswer::None;
            // The reason is kept for the plain question's text; page stays empty, so no preview is
            // made.
            unread = FailureReason(host, error);
        }
        if (!page.empty()) {
            preview = PreviewSend(page, entry.Values);
            // A page without settings tells nothing of the adapter.
            if (preview->AdapterFields == 0)
                preview.reset();
        }
    }
    // Reached when the entry couldn't be loaded, the page is empty, or the page held no settings;
    // unread is set only when the fetch failed.
    if (!preview) {
        TBoxExtras extras;
        if (!unread.empty())
            extras.Informative = "The adapter could not be read, so what will change is not known: " + unread;
        return ShowMessageBox(question, TMsgKind::Confirmation, extras);
    }

    TBoxExtras extras;
    extras.Informative = PreviewText(*preview);
    // A possible other-model entry is asked about as a warning defaulting to No, so Enter alone
    // doesn't overwrite the adapter.
    extras.Default = preview->OtherModel ? TAnswer::No : TAnswer::Yes;
    extras.ShowDetails = [&host, &name, &preview] { ShowAdapterAndEntry(host, name, preview->Comparison); };
    // The third answer is offered only when the caller passed byName, so *byName below is
    // dereferenced only after Alternative, when it is non-null.
    if (preview->OtherModel && byName)
        extras.Alternative = "Write by Setting Name";
    const TAnswer answer =
        ShowMessageBox(question, preview->OtherModel ? TMsgKind::Warning : TMsgKind::Confirmation, extras);
    if (answer != TAnswer::Alternative)
        return answer;
    // The adapter's details from this fetch go along; ConfirmByName's answer becomes the final
    // answer.
    return ConfirmByName(host, name, file, entry, page, preview->Details, *byName);
}
