// HTTP authentication: reading the challenges of a "WWW-Authenticate" header
// and making the "Authorization" value that answers one, for the Basic and
// Digest schemes.
#pragma once

#include "device/DeviceCredentials.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One challenge: the scheme and its parameters, or a single token68 value.
// The same shape holds the credentials of an "Authorization" value.
struct THttpChallenge {
    std::string Scheme;
    std::vector<std::pair<std::string, std::string>> Params;  // values unquoted
    std::string Token68;

    bool IsScheme(std::string_view name) const;
    // The value of the first parameter of that name (letter case ignored),
    // or nothing.
    std::optional<std::string> Param(std::string_view name) const;
};

// The challenges of one header value, which may hold several, each with
// parameters separated by commas and quoted strings with escapes. Reading
// stops at the first malformed challenge; those before it are kept.
std::vector<THttpChallenge> ParseChallenges(std::string_view value);

// "Basic " and the Base64 of user ":" password. Throws DeviceError for a
// user name that can't be sent (one holding ':' or a control character).
std::string BasicAuthorization(const TCredentials& credentials);

// What a Digest challenge asks for, when this client can answer it.
struct TDigestChallenge {
    std::string Realm;
    std::string Nonce;
    std::optional<std::string> Opaque;
    std::optional<std::string> Algorithm;  // as named in the challenge
    bool Sha256 = false;                   // SHA-256 instead of MD5
    bool Session = false;                  // a "-sess" algorithm
    bool Qop = false;                      // answered with qop=auth
    bool Stale = false;
};

// A Digest challenge this client can answer: a nonce, an algorithm of MD5,
// MD5-sess, SHA-256 or SHA-256-sess (MD5 when none is named), and either no
// qop or a qop list holding "auth". Nothing for any other.
std::optional<TDigestChallenge> ReadDigestChallenge(const THttpChallenge& challenge);

// The Digest "Authorization" value for one request with the count `nc`
// (from 1 for each nonce) and the client nonce `cnonce`. Throws DeviceError
// for a user name that can't be sent.
std::string DigestAuthorization(const TDigestChallenge& challenge, const TCredentials& credentials,
                                std::string_view method, std::string_view uri, std::uint32_t nc,
                                std::string_view cnonce);

// The "response" value of a Digest answer.
std::string DigestResponse(const TDigestChallenge& challenge, const TCredentials& credentials,
                           std::string_view method, std::string_view uri, std::string_view nc,
                           std::string_view cnonce);

// A fresh client nonce: 16 random bytes from the system's generator, in hex.
std::string NewClientNonce();
