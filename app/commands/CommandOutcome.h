// How a command that talks to the adapter tells the user it did not end
// well: the reason an exchange failed, shown beneath the error box's text,
// and a status line that says the command failed.
#pragma once

#include "device/DeviceError.h"

#include <string>

class TCommandHost;

// Why the exchange failed, with the adapter's address: "Sipura at ADDRESS: "
// and what failed (refused, timed out, the status it answered, the login).
std::string FailureReason(const TCommandHost& host, const DeviceError& error);

// Shows the error box `text` with FailureReason beneath it.
void ShowExchangeFailure(const TCommandHost& host, const std::string& text, const DeviceError& error);

// While it lives, an error that ends the command on its way to the standard
// error report leaves `failed` on the status line.
class TStatusOnError {
public:
    TStatusOnError(TCommandHost& host, std::string failed);
    ~TStatusOnError();
    TStatusOnError(const TStatusOnError&) = delete;
    TStatusOnError& operator=(const TStatusOnError&) = delete;

private:
    TCommandHost& Host;
    std::string Failed;
    int Unwinding;
};
