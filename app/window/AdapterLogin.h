// The logins an adapter asks for, answered on behalf of the device exchange:
// what is known for the address is given without asking (typed earlier in
// this run, or kept in the keyring); otherwise, and whenever the adapter
// refused what was given, the user is asked with the login box, at most
// three times in one entry command. A login known for Digest is not given
// to a Basic challenge: the box asks, saying the password would go readable.
//
// A run over many adapters (Back Up All, Apply Profile) gives each adapter
// its own three tries. A password typed for one adapter of the run is
// offered first to the others that ask for the same realm and user, so that
// adapters sharing a password ask once; one that refuses it (and any other
// typed in the run) asks for its own. Closing the login box asks no more in
// that run.
//
// A password the user asked to remember goes into the keyring only once an
// exchange with it has gone through; until then, and when the keyring can't
// be used, it lives in memory for the rest of the run.
#pragma once

#include "device/DeviceCredentials.h"
#include "platform/Keyring.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TAdapterLogin {
public:
    static constexpr int MaxTries = 3;

    // The credentials provider of the device exchange. Calls are made one
    // at a time, on the window's thread.
    std::optional<TCredentials> Answer(const TCredentialRequest& request);

    // An entry command starts: the user may be asked three times again.
    void StartCommand();
    // A run over many adapters starts: each adapter may ask three times,
    // and a password typed in it is offered to the others.
    void StartRun();
    // No login could be given in this command: the user closed the login
    // box, or the tries are used up.
    bool GaveUp() const { return GivenUp; }
    // The user closed the login box in this command.
    bool Closed() const { return ClosedByUser; }
    // The exchange went through: a password to remember is kept now.
    void ExchangeSucceeded();
    // In a run: the adapter at `address` is done; when `succeeded`, a
    // password to remember it took is kept now.
    void AdapterDone(const std::string& address, bool succeeded);
    // Forgets the login of the address, in memory and in the keyring.
    void Forget(const std::string& address);

    TKeyring Keyring;

private:
    struct TKnown {
        std::optional<TCredentials> Credentials;  // given without asking
        std::string User = "admin";               // the user name the login box starts with
        bool UserChosen = false;                  // User came from the keyring or the user
        bool KeyringRead = false;
    };
    // A password typed in a run, offered to its other adapters.
    struct TTyped {
        TCredentials Credentials;
        bool Remember = false;
        std::string TypedFor;  // the address it was typed for
        bool Refused = false;  // refused there: a mistyped password, offered no more
    };

    std::optional<TCredentials> TypedInRun(const TCredentialRequest& request, const TKnown& known);
    void KeepTyped(const TCredentialRequest& request, const TTyped& typed);

    std::map<std::string, TKnown> Known;  // by device address
    int Tries = 0;
    bool GivenUp = false;
    bool ClosedByUser = false;
    std::set<std::string> ToRemember;  // the addresses whose login waits to be kept

    bool InRun = false;
    std::map<std::string, int> RunTries;                       // by device address
    std::map<std::string, std::vector<TTyped>> RunTyped;       // by realm, in the order typed
    std::set<std::pair<std::string, std::size_t>> RunOffered;  // address, and the typed one it was given
};
