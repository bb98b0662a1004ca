/*
 * Words a failed adapter exchange for the user: the host's address, or a hint to set one, plus any
 * refused login, shown under an error box. A guard sets a failure status only while an exception
 * unwinds past it.
 */
#include "commands/CommandOutcome.h"

#include "commands/CommandHost.h"
#include "platform/Platform.h"

#include <exception>
#include <utility>

std::string FailureReason(const TCommandHost& host, const DeviceError& error)
{
    const std::string address = host.AdapterAddress();
    const std::string where = address.empty() ? "No adapter address is set (Options > Configuration)"
                                              : "Sipura at " + address;
    if (host.LoginGaveUp())
        return where + ": the login was refused (" + error.what() + ")";
    return where + ": " + error.what();
}

void ShowExchangeFailure(const TCommandHost& host, const std::string& text, const DeviceError& error)
{
    TBoxExtras extras;
    extras.Informative = FailureReason(host, error);
    ShowMessageBox(text, TMsgKind::Error, extras);
}

TStatusOnError::TStatusOnError(TCommandHost& host, std::string failed)
    : Host(host), Failed(std::move(failed)), Unwinding(std::uncaught_exceptions())
{
}

TStatusOnError::~TStatusOnError()
{
    // Compared with the count taken at construction, so an exception already in flight then does
    // not set the status.
    if (std::uncaught_exceptions() > Unwinding)
        Host.SetStatusText(Failed);
}
