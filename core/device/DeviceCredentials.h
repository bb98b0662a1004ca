// Credentials for an adapter whose administration asks for a login. The
// device exchange never prompts: it asks its caller, through a provider,
// only when an answer refuses access with a challenge.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct TCredentials {
    std::string User;
    std::string Password;
    // The scheme these were given for or worked with ("Digest" or "Basic");
    // empty when not known. A password kept for Digest never went over the
    // network readable, so it is not sent as Basic without asking.
    std::string Scheme = {};
};

// What the adapter asked for.
struct TCredentialRequest {
    std::string Address;  // the device address as configured
    std::string Realm;    // the realm the challenge names (may be empty)
    std::string Scheme;   // "Basic" or "Digest"
    bool Refused = false; // credentials given before in this exchange were refused
};

// Returns the credentials to answer with, or nothing to give up: the
// exchange then fails as any refused one does.
using TCredentialsProvider = std::function<std::optional<TCredentials>(const TCredentialRequest&)>;
