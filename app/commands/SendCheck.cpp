#include "commands/SendCheck.h"

#include "commands/CommandHost.h"

#include <algorithm>
#include <optional>

namespace {

// How long to wait before reading again when the adapter gave no page.
constexpr std::chrono::milliseconds RetryPause{1000};

// Shows the countdown beside the status text while it lives.
class TCountdown {
public:
    TCountdown(TCommandHost& host, const std::string& text, std::chrono::steady_clock::time_point end) : Host(host)
    {
        Host.SetCountdown(text, end);
    }
    ~TCountdown() { Host.ClearCountdown(); }
    TCountdown(const TCountdown&) = delete;
    TCountdown& operator=(const TCountdown&) = delete;

private:
    TCommandHost& Host;
};

std::string Quoted(const std::string& value)
{
    return "\"" + value + "\"";
}

// The adapter's page once it gives one with settings; none when the user
// cancelled, the login was given up or the time ran out.
std::optional<TSendPreview> ReadBack(TCommandHost& host, const TSipuraValues& entry,
                                     std::chrono::steady_clock::time_point deadline)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= milliseconds::zero())
            return std::nullopt;
        std::string page;
        try {
            page = host.FetchAdapterPage(left);
        } catch (const DeviceCancelled&) {
            throw;
        } catch (const DeviceError&) {
            if (host.LoginGaveUp())
                return std::nullopt;
        }
        if (!page.empty()) {
            TSendPreview readBack = PreviewSend(page, entry);
            // A page without settings is no configuration yet: a restarting
            // adapter may show one.
            if (readBack.AdapterFields > 0)
                return readBack;
        }
        const auto pause =
            std::min(RetryPause, duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (pause > milliseconds::zero())
            host.WaitForAdapter(pause);
    }
}

}  // namespace

TSendCheck CheckSend(const TSendPreview& readBack)
{
    return CheckWrite(readBack.Comparison);
}

std::string DidNotTakeText(const TSendCheck& check, std::size_t shown)
{
    std::string text;
    const std::size_t listed = std::min(shown, check.DidNotTake.size());
    for (std::size_t i = 0; i < listed; ++i) {
        const TCompareRow& row = check.DidNotTake[i];
        if (!text.empty())
            text += "\n";
        text += row.Caption.empty() || row.Caption == row.Name ? row.Name : row.Caption + " (" + row.Name + ")";
        text += ": the adapter has " + Quoted(row.Left) + ", the entry " + Quoted(row.Right);
    }
    if (check.DidNotTake.size() > listed)
        text += "\nand " + std::to_string(check.DidNotTake.size() - listed) + " more";
    return text;
}

void CheckAfterSend(TCommandHost& host, const std::string& name, const TSipuraValues& entry,
                    std::chrono::milliseconds limit)
{
    // An empty entry sets nothing that could be checked.
    if (entry.Count() == 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<TSendPreview> readBack;
    try {
        TCountdown countdown(host, "Checking " + name + " on Sipura", deadline);
        readBack = ReadBack(host, entry, deadline);
    } catch (const DeviceCancelled&) {
        return;
    }

    if (!readBack) {
        // Without a login there is no time to speak of.
        const std::string within = host.LoginGaveUp()
            ? ""
            : " within " + std::to_string(std::chrono::ceil<std::chrono::seconds>(limit).count()) + " s";
        ShowMessageBox("Could not check " + name + " on Sipura: the adapter's configuration could not be read" + within,
                       TMsgKind::Notice);
        return;
    }
    const TSendCheck check = CheckSend(*readBack);
    if (check.DidNotTake.empty()) {
        if (check.Checked > 0)
            host.SetStatusText("All " + std::to_string(check.Checked) + " settings took");
        return;
    }
    TBoxExtras extras;
    extras.Informative = DidNotTakeText(check);
    extras.ShowDetails = [&host, &name, &readBack] { ShowAdapterAndEntry(host, name, readBack->Comparison); };
    // Stays on the status line until the next command.
    host.SetStatusText(name + " copied to Sipura; " + std::to_string(check.DidNotTake.size())
                       + " settings did not take");
    ShowMessageBox(std::to_string(check.DidNotTake.size()) + " of the " + std::to_string(check.Checked)
                       + " settings of " + name + " did not take on Sipura: the adapter refused or ignores them",
                   TMsgKind::Notice, extras);
}
