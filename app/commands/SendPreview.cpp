#include "commands/SendPreview.h"

#include "commands/CommandHost.h"
#include "commands/CommandOutcome.h"

#include <exception>
#include <optional>

TSendPreview PreviewSend(const std::string& page, const TSipuraValues& entry)
{
    TSipura adapter;
    adapter.Data = page;
    adapter.ParsePage();
    TSendPreview preview;
    preview.Details = ReadPageDetails(adapter);
    preview.Comparison = CompareFields(adapter.Values, entry, preview.Details.MaskedNames());
    AddCaptions(preview.Comparison, preview.Details);
    preview.EntryFields = entry.Count();
    preview.AdapterFields = adapter.Values.Count();
    preview.Shared = preview.EntryFields - preview.Comparison.OnlyRight;
    // An empty entry sets nothing, on any model.
    preview.OtherModel = preview.EntryFields > 0
        && static_cast<double>(preview.Shared) < SameModelShare * static_cast<double>(preview.EntryFields);
    return preview;
}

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
    else
        text += "The adapter already has this configuration";
    if (comparison.OnlyRight > 0)
        text += "\n" + std::to_string(comparison.OnlyRight) + " settings of this entry are unknown to this adapter";
    const TPageDetails& details = preview.Details;
    if (!details.ProductName.empty() || !details.SoftwareVersion.empty()) {
        text += "\nAdapter: " + details.ProductName;
        if (!details.SoftwareVersion.empty())
            text += (details.ProductName.empty() ? "" : ", ") + std::string("software version ")
                + details.SoftwareVersion;
    }
    return text;
}

namespace {

// The status text in force is shown again when the preview is over.
class TStatusKept {
public:
    explicit TStatusKept(TCommandHost& host) : Host(host), Text(host.StatusText()) {}
    ~TStatusKept() { Host.SetStatusText(Text); }
    TStatusKept(const TStatusKept&) = delete;
    TStatusKept& operator=(const TStatusKept&) = delete;

private:
    TCommandHost& Host;
    std::string Text;
};

}  // namespace

void ShowAdapterAndEntry(TCommandHost& host, const std::string& name, const TFieldComparison& comparison)
{
    host.ShowComparison(name + " and the adapter", "Adapter now", "Entry", comparison, true);
}

TAnswer ConfirmSend(TCommandHost& host, const std::string& name, const std::string& file)
{
    const std::string question =
        "Are you sure you want to overwrite your current Sipura configuration with the " + name + " configuration";

    std::optional<TSendPreview> preview;
    TSipura entry;
    bool entryRead = true;
    std::string unread;  // why the adapter could not be read
    try {
        entry.LoadFromFile(file);
    } catch (const std::exception&) {
        // Reported as ever once the write reads it.
        entryRead = false;
    }
    if (entryRead) {
        TStatusKept status(host);
        host.SetStatusText("Comparing " + name + " with Sipura");
        TBusyCursor busy;
        std::string page;
        try {
            host.StartAdapterCommand();
            page = host.FetchAdapterPage();
        } catch (const DeviceCancelled&) {
            return TAnswer::None;
        } catch (const DeviceError& error) {
            // A login box the user closed ends the command there.
            if (host.LoginClosed())
                return TAnswer::None;
            unread = FailureReason(host, error);
        }
        if (!page.empty()) {
            preview = PreviewSend(page, entry.Values);
            // A page without settings tells nothing of the adapter.
            if (preview->AdapterFields == 0)
                preview.reset();
        }
    }
    if (!preview) {
        TBoxExtras extras;
        if (!unread.empty())
            extras.Informative = "The adapter could not be read, so what will change is not known: " + unread;
        return ShowMessageBox(question, TMsgKind::Confirmation, extras);
    }

    TBoxExtras extras;
    extras.Informative = PreviewText(*preview);
    extras.Default = preview->OtherModel ? TAnswer::No : TAnswer::Yes;
    extras.ShowDetails = [&host, &name, &preview] { ShowAdapterAndEntry(host, name, preview->Comparison); };
    return ShowMessageBox(question, preview->OtherModel ? TMsgKind::Warning : TMsgKind::Confirmation, extras);
}
