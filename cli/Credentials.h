// Where dovrani-cli finds the login for an adapter that asks for one:
// a password file named on the command line, the environment, or the
// desktop keyring. Passwords stay in memory; nothing here prints them.
#pragma once

#include "device/DeviceCredentials.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// What happened to the login during the exchanges with one adapter, to
// tell the user why an exchange was refused.
struct TLoginNotes {
    bool Asked = false;        // the adapter asked for a login
    bool Answered = false;     // credentials were given
    bool Refused = false;      // the adapter refused the credentials given
    bool PlainTextRefused = false;  // a login known for Digest was not sent as Basic
    std::string GivenScheme;   // the scheme the credentials were last given for
    std::string Realm;
    std::string Source;        // where the credentials given came from

    // A line saying what went wrong with the login; empty when nothing did.
    std::string Hint() const;
};

class TCredentialSource {
public:
    // Takes the password file named (when not empty) or DOVRANI_PASSWORD
    // (with DOVRANI_USER, default "admin") from `environment`. Throws a
    // refusal when the file can be read by others than its owner, and a
    // local error when it can't be read.
    TCredentialSource(const std::string& passwordFile, const std::function<const char*(const char*)>& environment);

    // Looks a password up by device address; set when a keyring can be used.
    std::function<std::optional<TCredentials>(const std::string& address)> Keyring;

    // Whether a login known for Digest (kept so in the keyring, or given to
    // a Digest challenge at the same address earlier in this run) may be
    // sent as Basic, readable on the wire, when the adapter asks for that.
    bool AllowBasic = false;

    // The provider for the exchanges with the adapter at `address`; it
    // records into `notes`, which must outlive it. Safe to call from several
    // threads, each with its own notes.
    TCredentialsProvider Provider(const std::string& address, TLoginNotes& notes) const;

private:
    // The addresses whose Digest challenges were answered in this run.
    struct TDigestAddresses {
        std::mutex Lock;
        std::set<std::string> Addresses;
    };

    std::optional<TCredentials> Given;  // from the file or the environment
    std::string GivenSource;
    std::shared_ptr<TDigestAddresses> DigestAnswered = std::make_shared<TDigestAddresses>();
};

// Reads a password file: the first line is the password, an optional second
// line the user name ("admin" when absent or empty). Throws a refusal
// unless only the owner may read or write it (mode 0600 or 0400).
TCredentials ReadPasswordFile(const std::string& path);
