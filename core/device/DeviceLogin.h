// The login to the adapter over a run: whether a Basic challenge has been
// seen, the credentials in use and, for Digest, the nonce and count they go
// with. It decides what each request carries in "Authorization" and how a
// refused request is answered.
#pragma once

#include "device/DeviceAddress.h"
#include "device/DeviceCredentials.h"
#include "device/HttpAuth.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDeviceLogin {
public:
    // The most credentials asked for in one exchange.
    static constexpr int MaxAsks = 5;

    // Starts one exchange: a request and its repeats.
    void Begin();

    // The "Authorization" value for the next request of the exchange; empty
    // for none. Credentials in use for this host and port go along from the
    // first request on: Basic as they are, Digest with the nonce last given
    // and the next count.
    std::string Authorization(const TDeviceUrl& url, std::string_view method);

    // After an answer 401 with these challenges: true when the request is
    // to be repeated with new credentials, false to give up. A stale Digest
    // nonce, or a new nonce refusing credentials that have worked (as an
    // adapter hands out after a restart, without saying stale), is renewed
    // once in an exchange without asking; otherwise `provider` is asked,
    // saying whether credentials sent in this exchange were refused.
    bool Refused(const std::vector<THttpChallenge>& challenges, const TCredentialsProvider& provider,
                 const std::string& address, const TDeviceUrl& url);

    // After an answer that was no 401: credentials sent with the request
    // have worked.
    void Accepted()
    {
        if (SentCredentials && InUse)
            InUse->Worked = true;
    }

    // Credentials in use are dropped: the next challenge asks again.
    void Forget() { InUse.reset(); }

private:
    enum class TScheme { Basic, Digest };

    struct TLogin {
        std::string Host;
        std::uint16_t Port = 0;
        TCredentials Credentials;
        TScheme Scheme = TScheme::Basic;
        TDigestChallenge Digest;
        std::uint32_t Count = 0;  // requests made with Digest.Nonce
        bool Worked = false;      // an answer has taken them
    };

    std::optional<TLogin> InUse;
    bool BasicChallenged = false;
    // In the present exchange:
    bool SentCredentials = false;
    bool StaleRenewed = false;
    int Asks = 0;
};
