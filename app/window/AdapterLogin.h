// The logins an adapter asks for, answered on behalf of the device exchange:
// what is known for the address is given without asking (typed earlier in
// this run, or kept in the keyring); otherwise, and whenever the adapter
// refused what was given, the user is asked with the login box, at most
// three times in one entry command.
//
// A password the user asked to remember goes into the keyring only once an
// exchange with it has gone through; until then, and when the keyring can't
// be used, it lives in memory for the rest of the run.
#pragma once

#include "device/DeviceCredentials.h"
#include "platform/Keyring.h"

#include <map>
#include <optional>
#include <string>

class TAdapterLogin {
public:
    static constexpr int MaxTries = 3;

    // The credentials provider of the device exchange.
    std::optional<TCredentials> Answer(const TCredentialRequest& request);

    // An entry command starts: the user may be asked three times again.
    void StartCommand();
    // No login could be given in this command: the user closed the login
    // box, or the tries are used up.
    bool GaveUp() const { return GivenUp; }
    // The user closed the login box in this command.
    bool Closed() const { return ClosedByUser; }
    // The exchange went through: a password to remember is kept now.
    void ExchangeSucceeded();
    // Forgets the login of the address, in memory and in the keyring.
    void Forget(const std::string& address);

    TKeyring Keyring;

private:
    struct TKnown {
        std::optional<TCredentials> Credentials;  // given without asking
        std::string User = "admin";               // the user name the login box starts with
        bool KeyringRead = false;
    };

    std::map<std::string, TKnown> Known;  // by device address
    int Tries = 0;
    bool GivenUp = false;
    bool ClosedByUser = false;
    std::optional<std::string> ToRemember;  // the address whose login waits to be kept
};
