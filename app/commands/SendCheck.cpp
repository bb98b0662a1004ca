#include "commands/SendCheck.h"

#include "commands/CommandHost.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <algorithm>
#include <optional>

namespace {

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

// The adapter's page once it gives one with settings; none when the time ran
// out or the login was given up. DeviceCancelled when the user ends it.
std::optional<TSendPreview> ReadBack(TCommandHost& host, const TSipuraValues& entry,
                                     std::chrono::steady_clock::time_point deadline)
{
    TReadBackWays ways;
    ways.Fetch = [&host](std::chrono::milliseconds left) -> std::optional<std::string> {
        try {
            return host.FetchAdapterPage(left);
        } catch (const DeviceCancelled&) {
            throw;
        } catch (const DeviceError&) {
            return std::nullopt;
        }
    };
    ways.Wait = [&host](std::chrono::milliseconds span) { host.WaitForAdapter(span); };
    ways.GaveUp = [&host] { return host.LoginGaveUp(); };
    return ReadBackAfterWrite(entry, deadline, ways);
}

}  // namespace

void CheckAfterSend(TCommandHost& host, const std::string& name, const TSipuraValues& entry,
                    std::chrono::milliseconds limit)
{
    // An empty entry sets nothing that could be checked.
    if (entry.Count() == 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<TSendPreview> readBack;
    try {
        TCountdown countdown(host, "Checking " + Printable(name) + " on Sipura", deadline);
        readBack = ReadBack(host, entry, deadline);
    } catch (const DeviceCancelled&) {
        return;
    }

    if (!readBack) {
        // Without a login there is no time to speak of.
        const std::string within = host.LoginGaveUp()
            ? ""
            : " within " + std::to_string(std::chrono::ceil<std::chrono::seconds>(limit).count()) + " s";
        ShowMessageBox("Could not check " + Printable(name) + " on Sipura: the adapter's configuration could not be read" + within,
                       TMsgKind::Notice);
        return;
    }
    const TWriteCheck check = CheckSend(*readBack, entry);
    if (check.DidNotTake.empty()) {
        if (check.Checked > 0 || check.Masked > 0)
            host.SetStatusText(AllTookText(check));
        return;
    }
    TBoxExtras extras;
    extras.Informative = DidNotTakeText(check);
    extras.ShowDetails = [&host, &name, &readBack] { ShowAdapterAndEntry(host, name, readBack->Comparison); };
    // Stays on the status line until the next command.
    host.SetStatusText(name + " copied to Sipura; " + Counted(check.DidNotTake.size(), "setting") + " did not take"
                       + MaskedText(check));
    ShowMessageBox(std::to_string(check.DidNotTake.size()) + " of the " + std::to_string(check.Checked)
                       + " settings of " + Printable(name) + " did not take on Sipura: the adapter refused or ignores them",
                   TMsgKind::Notice, extras);
}
