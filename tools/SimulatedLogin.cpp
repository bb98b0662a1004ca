/*
 * Decides whether each request may reach the simulated adapter: Basic compares the header with the
 * admin credentials, Digest checks it against nonces this object handed out. Check takes the lock,
 * then DigestPasses validates the answer, and any refusal makes Challenge issue a fresh nonce. The
 * nonce map is the shared state, recording per nonce how many requests used it and the last count
 * seen.
 */
#include "SimulatedLogin.h"
#include "device/HttpAuth.h"

#include <cstdlib>

namespace {

const std::string User = "admin";
const std::string Realm = "spa admin";
// Nonces kept at most; the oldest goes first.
constexpr std::size_t MaxNonces = 256;

} // namespace

TSimulatedLogin::TSimulatedLogin(std::string password, TScheme scheme, bool qop, unsigned staleAfter)
    : Password(std::move(password))
    , Scheme(scheme)
    , Qop(qop)
    , StaleAfter(staleAfter)
    , Opaque(NewClientNonce())
{
}

std::optional<std::string> TSimulatedLogin::Check(std::string_view method, std::string_view target,
                                                  std::string_view authorization)
{
    std::lock_guard<std::mutex> guard(Lock);
    if (Scheme == TScheme::Basic) {
        if (authorization == BasicAuthorization({User, Password}))
            return std::nullopt;
        return "Basic realm=\"" + Realm + "\"";
    }
    bool stale = false;
    if (DigestPasses(method, target, authorization, stale))
        return std::nullopt;
    return Challenge(stale);
}

// A new nonce, and the challenge that hands it out.
std::string TSimulatedLogin::Challenge(bool stale)
{
    // The map is ordered by key, so this erases the first nonce in key order; the map never holds
    // more than MaxNonces.
    if (Nonces.size() >= MaxNonces)
        Nonces.erase(Nonces.begin());
    std::string nonce = NewClientNonce();
    // A new nonce starts with no uses and a last count of 0, so its first nc must be at least 1.
    Nonces[nonce] = {};
    std::string challenge = "Digest realm=\"" + Realm + "\", nonce=\"" + nonce + "\", opaque=\"" + Opaque
        + "\", algorithm=MD5";
    if (Qop)
        challenge += ", qop=\"auth\"";
    if (stale)
        challenge += ", stale=true";
    return challenge;
}

// Right credentials on a nonce handed out, with a count above the last one
// (qop only). `stale` tells right credentials on a nonce that has run out.
bool TSimulatedLogin::DigestPasses(std::string_view method, std::string_view target,
                                   std::string_view authorization, bool& stale)
{
    auto parsed = ParseChallenges(authorization);
    if (parsed.empty() || !parsed[0].IsScheme("Digest"))
        return false;
    const THttpChallenge& answer = parsed[0];
    auto nonce = Nonces.find(answer.Param("nonce").value_or(""));
    if (nonce == Nonces.end() || answer.Param("username") != User || answer.Param("realm") != Realm
        || answer.Param("uri") != target || answer.Param("opaque") != Opaque)
        return false;

    TDigestChallenge expected;
    expected.Realm = Realm;
    expected.Nonce = nonce->first;
    expected.Qop = Qop;
    std::string nc = answer.Param("nc").value_or("");
    std::string cnonce = answer.Param("cnonce").value_or("");
    // The nc is read as hex: "0000000a" gives 10, accepted only if above the stored count, so
    // replaying it fails.
    unsigned long count = std::strtoul(nc.c_str(), nullptr, 16);
    if (Qop && (nc.size() != 8 || count <= nonce->second.LastCount || cnonce.empty() || answer.Param("qop") != "auth"))
        return false;
    if (answer.Param("response") != DigestResponse(expected, {User, Password}, method, target, nc, cnonce))
        return false;
    // Checked after the response matches, so stale is reported only for right credentials; with
    // StaleAfter 2, the third correct request erases the nonce.
    if (StaleAfter > 0 && nonce->second.Uses >= StaleAfter) {
        Nonces.erase(nonce);
        stale = true;
        return false;
    }
    ++nonce->second.Uses;
    nonce->second.LastCount = count;
    return true;
}
