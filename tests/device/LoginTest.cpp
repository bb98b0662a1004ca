// Logins to an adapter that refuses access with a challenge: what reaches
// the adapter byte for byte, and when the credentials provider is asked.
#include "device/DeviceHttp.h"
#include "device/HttpAuth.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string AcceptAndAgent = "Accept: text/html, */*\r\n"
                                   "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
const TCredentials Admin{"admin", "s3cret pass"};

std::string Refusal(const std::string& challenge)
{
    return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge + "\r\nContent-Length: 0\r\n\r\n";
}

std::vector<TScriptedPeer::TConnection> OnePerConnection(std::vector<std::string> answers)
{
    std::vector<TScriptedPeer::TConnection> script;
    for (auto& answer : answers)
        script.push_back({{std::move(answer)}, true});
    return script;
}

std::string FetchHead(const TScriptedPeer& peer, const std::string& authorization = "")
{
    return "GET /admin/advanced HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n" + AcceptAndAgent
        + (authorization.empty() ? "" : "Authorization: " + authorization + "\r\n") + "\r\n";
}

// A provider that gives the next of `answers` (nothing once they are used
// up) and records every request.
struct TProvider {
    std::vector<std::optional<TCredentials>> Answers;
    std::vector<TCredentialRequest> Asked = {};

    TCredentialsProvider Function()
    {
        return [this](const TCredentialRequest& request) -> std::optional<TCredentials> {
            Asked.push_back(request);
            return Asked.size() <= Answers.size() ? Answers[Asked.size() - 1] : std::nullopt;
        };
    }
};

// The value of a Digest parameter in a request.
std::string DigestParam(const std::string& request, const std::string& name)
{
    std::size_t line = request.find("\r\nAuthorization: ");
    if (line == std::string::npos)
        return "";
    std::size_t start = line + 17;
    auto challenges = ParseChallenges(request.substr(start, request.find("\r\n", start) - start));
    return challenges.empty() ? "" : challenges[0].Param(name).value_or("");
}

TEST(Login, BasicCredentialsGoInTheirPlaceAndStayForTheRun)
{
    TScriptedPeer peer(OnePerConnection({
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"spa admin\"\r\n"
        "Set-Cookie: session=42; path=/\r\nContent-Length: 5\r\n\r\nlogin",
        Ok,
        "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n",
        Refusal(R"(Basic realm="spa admin")"),
        Ok,
    }));
    TProvider provider{{Admin}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    http.Send(peer.Address(), "x=y");

    // Forgotten credentials are asked for again.
    http.ForgetCredentials();
    provider.Answers.push_back(Admin);
    http.Fetch(peer.Address());

    ASSERT_EQ(provider.Asked.size(), 2u);
    EXPECT_FALSE(provider.Asked[1].Refused);
    EXPECT_EQ(provider.Asked[0].Address, peer.Address());
    EXPECT_EQ(provider.Asked[0].Realm, "spa admin");
    EXPECT_EQ(provider.Asked[0].Scheme, "Basic");
    EXPECT_FALSE(provider.Asked[0].Refused);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n";
    const std::string credentials = "Authorization: Basic YWRtaW46czNjcmV0IHBhc3M=\r\nCookie: session=42\r\n";
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[0], FetchHead(peer));
    EXPECT_EQ(received[1], "GET /admin/advanced HTTP/1.1\r\n" + host + AcceptAndAgent + credentials + "\r\n");
    EXPECT_EQ(received[2], "POST /admin/asipura.spa HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 3\r\n" + host
                               + AcceptAndAgent + credentials + "\r\nx=y");
    EXPECT_EQ(received[3], "GET /admin/advanced HTTP/1.1\r\nConnection: keep-alive\r\n" + host + AcceptAndAgent
                               + "Authorization: Basic Og==\r\nCookie: session=42\r\n\r\n");
}

TEST(Login, DigestAnswersTheChallengeAndCountsOnWithItsNonce)
{
    const std::string challenge = R"(Digest realm="spa admin", nonce="n0nce", opaque="0paque", qop="auth", algorithm=MD5)";
    TScriptedPeer peer(OnePerConnection({Refusal(challenge), Ok, Ok}));
    TProvider provider{{Admin}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());

    ASSERT_EQ(provider.Asked.size(), 1u);
    EXPECT_EQ(provider.Asked[0].Scheme, "Digest");
    EXPECT_EQ(provider.Asked[0].Realm, "spa admin");
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 3u);
    auto digest = ReadDigestChallenge(ParseChallenges(challenge)[0]);
    ASSERT_TRUE(digest);
    // The client nonce is the one random part of the request.
    const std::string first = DigestParam(received[1], "cnonce");
    const std::string second = DigestParam(received[2], "cnonce");
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
    EXPECT_EQ(received[1], FetchHead(peer, DigestAuthorization(*digest, Admin, "GET", "/admin/advanced", 1, first)));
    EXPECT_EQ(received[2], FetchHead(peer, DigestAuthorization(*digest, Admin, "GET", "/admin/advanced", 2, second)));
    EXPECT_NE(received[1].find(R"(, nc=00000001, cnonce=")"), std::string::npos);
    EXPECT_NE(received[1].find(", opaque=\"0paque\"\r\n"), std::string::npos);
}

TEST(Login, DigestWithoutQopAndWithSession)
{
    for (const std::string challenge : {R"(Digest realm="r", nonce="1")", R"(Digest realm="r", nonce="1", algorithm=MD5-sess, qop="auth")"}) {
        TScriptedPeer peer(OnePerConnection({Refusal(challenge), Ok}));
        TProvider provider{{Admin}};
        TDeviceHttp http;
        http.Credentials = provider.Function();
        http.Fetch(peer.Address());
        const auto received = peer.Received();
        ASSERT_EQ(received.size(), 2u);
        const std::string cnonce = DigestParam(received[1], "cnonce");
        auto digest = ReadDigestChallenge(ParseChallenges(challenge)[0]);
        EXPECT_EQ(received[1], FetchHead(peer, DigestAuthorization(*digest, Admin, "GET", "/admin/advanced", 1, cnonce)));
        EXPECT_EQ(DigestParam(received[1], "qop"), digest->Qop ? "auth" : "") << challenge;
    }
}

TEST(Login, StaleNonceIsRenewedOnceWithoutAsking)
{
    TScriptedPeer peer(OnePerConnection({
        Refusal(R"(Digest realm="r", nonce="first", qop="auth")"),
        Refusal(R"(Digest realm="r", nonce="second", qop="auth", stale=true)"),
        Ok,
        Refusal(R"(Digest realm="r", nonce="third", qop="auth", stale=true)"),
        Refusal(R"(Digest realm="r", nonce="fourth", qop="auth", stale=true)"),
        Ok,
    }));
    TProvider provider{{Admin, Admin}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    http.Fetch(peer.Address());
    EXPECT_EQ(provider.Asked.size(), 1u);
    // The next fetch goes with the nonce in use; a second stale answer in
    // one exchange asks again.
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(DigestParam(received[2], "nonce"), "second");
    EXPECT_EQ(DigestParam(received[2], "nc"), "00000001");
    EXPECT_EQ(DigestParam(received[3], "nonce"), "second");
    EXPECT_EQ(DigestParam(received[3], "nc"), "00000002");
    EXPECT_EQ(DigestParam(received[4], "nonce"), "third");
    EXPECT_EQ(DigestParam(received[5], "nonce"), "fourth");
    ASSERT_EQ(provider.Asked.size(), 2u);
    EXPECT_TRUE(provider.Asked[1].Refused);
}

// An adapter that restarted hands out a new nonce without "stale": the
// credentials that worked go once more with it before anyone is asked, once
// in an exchange.
TEST(Login, NewNonceAfterCredentialsWorkedIsTriedOnceWithoutAsking)
{
    TScriptedPeer peer(OnePerConnection({
        Refusal(R"(Digest realm="r", nonce="first", qop="auth")"),
        Ok,
        Refusal(R"(Digest realm="r", nonce="restarted", qop="auth")"),
        Ok,
        Refusal(R"(Digest realm="r", nonce="again", qop="auth")"),
        Refusal(R"(Digest realm="r", nonce="once more", qop="auth")"),
    }));
    TProvider provider{{Admin}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());
    EXPECT_EQ(provider.Asked.size(), 1u);
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(DigestParam(received[2], "nonce"), "first");
    EXPECT_EQ(DigestParam(received[3], "nonce"), "restarted");
    EXPECT_EQ(DigestParam(received[3], "nc"), "00000001");
    EXPECT_EQ(DigestParam(received[3], "username"), "admin");
    EXPECT_EQ(DigestParam(received[5], "nonce"), "again");
    // The second new nonce in one exchange: the credentials count as refused.
    ASSERT_EQ(provider.Asked.size(), 2u);
    EXPECT_TRUE(provider.Asked[1].Refused);
}

TEST(Login, WrongPasswordAsksAgainUntilTheProviderGivesUp)
{
    const std::string basic = Refusal(R"(Basic realm="spa admin")");
    TScriptedPeer peer(OnePerConnection({basic, basic, basic, Ok}));
    TProvider provider{{TCredentials{"admin", "wrong one"}, TCredentials{"admin", "wrong two"}}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    try {
        http.Fetch(peer.Address());
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const DeviceError& e) {
        EXPECT_EQ(std::string(e.what()), "The device answered with status 401");
    }
    ASSERT_EQ(provider.Asked.size(), 3u);
    EXPECT_FALSE(provider.Asked[0].Refused);
    EXPECT_TRUE(provider.Asked[1].Refused);
    EXPECT_TRUE(provider.Asked[2].Refused);
    // Refused credentials are not used again: as without any, the empty ones.
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[1], FetchHead(peer, BasicAuthorization(TCredentials{"admin", "wrong one"})));
    EXPECT_EQ(received[2], FetchHead(peer, BasicAuthorization(TCredentials{"admin", "wrong two"})));
    EXPECT_EQ(received[3], FetchHead(peer, "Basic Og=="));
}

TEST(Login, AProviderThatNeverGivesUpIsAskedABoundedNumberOfTimes)
{
    std::vector<std::string> refusals(TDeviceLogin::MaxAsks + 1, Refusal(R"(Basic realm="r")"));
    TScriptedPeer peer(OnePerConnection(refusals));
    TProvider provider{std::vector<std::optional<TCredentials>>(20, Admin)};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    EXPECT_EQ(provider.Asked.size(), std::size_t(TDeviceLogin::MaxAsks));
    EXPECT_EQ(peer.Received().size(), std::size_t(TDeviceLogin::MaxAsks + 1));
}

TEST(Login, CredentialsThatCantBeSentFailOnlyTheirExchange)
{
    TScriptedPeer peer(OnePerConnection({Refusal(R"(Basic realm="r")"), Ok}));
    TProvider provider{{TCredentials{"ad:min", "s3cret pass"}}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    try {
        http.Fetch(peer.Address());
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const DeviceError& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
    }
    http.Credentials = nullptr;
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    ASSERT_EQ(peer.Received().size(), 2u);
    EXPECT_EQ(peer.Received()[1], FetchHead(peer, "Basic Og=="));
}

// Several challenges in one header: Digest is preferred, and without a
// provider the Basic one still arms the empty credentials.
TEST(Login, ChallengeListWithBothSchemes)
{
    const std::string both = Refusal(R"(Digest realm="a", nonce="1", Basic realm="b")");
    {
        TScriptedPeer peer(OnePerConnection({both, Ok}));
        TDeviceHttp http;
        EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
        http.Fetch(peer.Address());
        ASSERT_EQ(peer.Received().size(), 2u);
        EXPECT_EQ(peer.Received()[0], FetchHead(peer));
        EXPECT_EQ(peer.Received()[1], FetchHead(peer, "Basic Og=="));
    }
    {
        TScriptedPeer peer(OnePerConnection({both, Ok}));
        TProvider provider{{Admin}};
        TDeviceHttp http;
        http.Credentials = provider.Function();
        http.Fetch(peer.Address());
        ASSERT_EQ(provider.Asked.size(), 1u);
        EXPECT_EQ(provider.Asked[0].Scheme, "Digest");
        EXPECT_EQ(provider.Asked[0].Realm, "a");
        ASSERT_EQ(peer.Received().size(), 2u);
        EXPECT_EQ(DigestParam(peer.Received()[1], "realm"), "a");
    }
}

// A challenge that can't be answered fails as it always has, unasked.
TEST(Login, UnanswerableChallengeFailsWithoutAsking)
{
    TScriptedPeer peer(OnePerConnection({Refusal(R"(Digest realm="a", nonce="1", algorithm=SHA-512-256)")}));
    TProvider provider{{Admin}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    EXPECT_TRUE(provider.Asked.empty());
}

TEST(Login, SendIsRepeatedWithItsBodyOnAFreshConnection)
{
    const std::string body = "46=hello+world&12=1";
    // The refusal keeps its connection open; the repeat must not use it.
    TScriptedPeer peer({
        {{"HTTP/1.0 401 Unauthorized\r\nConnection: keep-alive\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
          "Content-Length: 0\r\n\r\n"},
         false},
        {{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, true},
    });
    TProvider provider{{Admin}};
    TDeviceHttp http;
    http.Credentials = provider.Function();
    http.Send(peer.Address(), body);
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 2u);
    const std::string start = "POST /admin/asipura.spa HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 19\r\n"
                              "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n" + AcceptAndAgent;
    EXPECT_EQ(received[0], start + "\r\n" + body);
    EXPECT_EQ(received[1], start + "Authorization: Basic YWRtaW46czNjcmV0IHBhc3M=\r\n\r\n" + body);
}

} // namespace
