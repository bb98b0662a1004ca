// The login the simulated adapter asks for once it has an admin password:
// HTTP Basic or Digest for the user "admin". Digest nonces are made at
// random and may run out after a number of requests, when the adapter says
// the nonce is stale. Safe to use from several connections at once.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class TSimulatedLogin {
public:
    enum class TScheme { Basic, Digest };

    // `staleAfter` requests may use one nonce (0: any number); `qop` makes
    // the Digest challenge ask for qop "auth".
    TSimulatedLogin(std::string password, TScheme scheme, bool qop, unsigned staleAfter);

    // Nothing when `authorization` lets the request through; otherwise the
    // "WWW-Authenticate" value of the answer 401 that refuses it.
    std::optional<std::string> Check(std::string_view method, std::string_view target,
                                     std::string_view authorization);

private:
    struct TNonce {
        unsigned Uses = 0;
        unsigned long LastCount = 0;
    };

    std::string Challenge(bool stale);
    bool DigestPasses(std::string_view method, std::string_view target, std::string_view authorization,
                      bool& stale);

    const std::string Password;
    const TScheme Scheme;
    const bool Qop;
    const unsigned StaleAfter;
    const std::string Opaque;
    std::mutex Lock;
    std::map<std::string, TNonce> Nonces;  // those handed out, by value
};
