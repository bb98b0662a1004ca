/*
 * Keeps the credentials of a run and turns each 401 into either a repeat or giving up. Begin
 * resets the per-exchange flags, Authorization picks the header for each request and records
 * whether credentials went out, and Refused reads that record to tell a refusal of sent
 * credentials from a first challenge.
 */
#include "device/DeviceLogin.h"
#include "config/Sipura.h"

namespace {

// An empty user name and an empty password: Base64 of ":".
constexpr std::string_view EmptyBasicCredentials = "Basic Og==";

} // namespace

// InUse and BasicChallenged outlast the exchange; only the per-exchange flags and the ask count
// restart.
void TDeviceLogin::Begin()
{
    SentCredentials = false;
    StaleRenewed = false;
    Asks = 0;
}

std::string TDeviceLogin::Authorization(const TDeviceUrl& url, std::string_view method)
{
    // Credentials go only to the host and port they were given for, with host letter case ignored.
    SentCredentials = InUse && InUse->Port == url.Port && SameText(InUse->Host, url.Host);
    if (!SentCredentials)
        return BasicChallenged ? std::string(EmptyBasicCredentials) : std::string();
    try {
        if (InUse->Scheme == TScheme::Basic)
            return BasicAuthorization(InUse->Credentials);
        // Counted before use, so the first request made with a nonce carries 1.
        ++InUse->Count;
        return DigestAuthorization(InUse->Digest, InUse->Credentials, method, url.Target, InUse->Count,
                                   NewClientNonce());
    } catch (...) {
        // Credentials that can't be sent are not kept for later requests.
        InUse.reset();
        throw;
    }
}

bool TDeviceLogin::Refused(const std::vector<THttpChallenge>& challenges, const TCredentialsProvider& provider,
                           const std::string& address, const TDeviceUrl& url)
{
    // Digest is preferred over Basic, each the first of its kind offered.
    std::optional<TDigestChallenge> digest;
    const THttpChallenge* basic = nullptr;
    // ReadDigestChallenge gives nothing for a Digest challenge it can't answer, so a later Digest
    // challenge in the list is still tried.
    for (const auto& challenge : challenges) {
        if (!digest)
            digest = ReadDigestChallenge(challenge);
        if (!basic && challenge.IsScheme("Basic"))
            basic = &challenge;
    }
    if (basic)
        BasicChallenged = true;

    bool refused = SentCredentials;
    if (refused && digest && !StaleRenewed && InUse->Scheme == TScheme::Digest
        && (digest->Stale || (InUse->Worked && digest->Nonce != InUse->Digest.Nonce))) {
        // The credentials were right; only the nonce had run out.
        StaleRenewed = true;
        InUse->Digest = *digest;
        InUse->Count = 0;
        return true;
    }
    if (refused)
        InUse.reset();
    // Gives up without a provider, without a challenge this client can answer, or once MaxAsks
    // have been asked in the exchange.
    if (!provider || (!digest && !basic) || Asks >= MaxAsks)
        return false;

    TCredentialRequest request;
    request.Address = address;
    request.Scheme = digest ? "Digest" : "Basic";
    request.Realm = digest ? digest->Realm : basic->Param("realm").value_or("");
    request.Refused = refused;
    ++Asks;
    std::optional<TCredentials> given = provider(request);
    if (!given)
        return false;

    TLogin login;
    login.Host = url.Host;
    login.Port = url.Port;
    login.Credentials = std::move(*given);
    login.Scheme = digest ? TScheme::Digest : TScheme::Basic;
    if (digest)
        login.Digest = *digest;
    InUse = std::move(login);
    return true;
}
