// Challenge lists and the Authorization values that answer them, against
// published example values and values worked out with md5sum.
#include "device/DeviceError.h"
#include "device/HttpAuth.h"

#include <gtest/gtest.h>

namespace {

using TParams = std::vector<std::pair<std::string, std::string>>;

TEST(HttpAuth, ChallengeLists)
{
    struct TCase {
        std::string Value;
        std::vector<std::pair<std::string, TParams>> Challenges;
    };
    const std::vector<TCase> cases = {
        {R"(Digest realm="a", nonce="1", Basic realm="b")",
         {{"Digest", {{"realm", "a"}, {"nonce", "1"}}}, {"Basic", {{"realm", "b"}}}}},
        {R"(Newauth realm="apps", type=1, title="Login to \"apps\"", Basic realm="simple")",
         {{"Newauth", {{"realm", "apps"}, {"type", "1"}, {"title", "Login to \"apps\""}}}, {"Basic", {{"realm", "simple"}}}}},
        {R"(Digest qop="auth, auth-int",realm = "x,y" , stale=TRUE)",
         {{"Digest", {{"qop", "auth, auth-int"}, {"realm", "x,y"}, {"stale", "TRUE"}}}}},
        {R"(Negotiate abc+/9==, Basic)", {{"Negotiate", {}}, {"Basic", {}}}},
        {R"(, Basic realm="a\\b",, )", {{"Basic", {{"realm", "a\\b"}}}}},
        {"Basic", {{"Basic", {}}}},
        // Reading stops at what is malformed; what came before stays.
        {R"(Basic realm="a", Digest realm="unclosed)", {{"Basic", {{"realm", "a"}}}}},
        {"Basic realm=\"a\", Digest realm=\"b\x01\"", {{"Basic", {{"realm", "a"}}}}},
        {R"(Basic realm="a" junk, Digest nonce=1)", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        auto parsed = ParseChallenges(c.Value);
        ASSERT_EQ(parsed.size(), c.Challenges.size()) << c.Value;
        for (std::size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(parsed[i].Scheme, c.Challenges[i].first) << c.Value;
            EXPECT_EQ(parsed[i].Params, c.Challenges[i].second) << c.Value;
        }
    }
    EXPECT_EQ(ParseChallenges("Negotiate abc+/9==")[0].Token68, "abc+/9==");
}

TEST(HttpAuth, BasicIsBase64OfUserColonPassword)
{
    EXPECT_EQ(BasicAuthorization({"", ""}), "Basic Og==");
    // printf 'admin:s3cret pass' | base64
    EXPECT_EQ(BasicAuthorization({"admin", "s3cret pass"}), "Basic YWRtaW46czNjcmV0IHBhc3M=");
    EXPECT_EQ(BasicAuthorization({"Aladdin", "open sesame"}), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_THROW(BasicAuthorization({"a:b", "x"}), DeviceError);
    EXPECT_THROW(BasicAuthorization({"a\r\nb", "x"}), DeviceError);
}

// The example of RFC 7616 section 3.9.1, answered with MD5 and with SHA-256.
TEST(HttpAuth, DigestMatchesThePublishedExample)
{
    const std::string params = R"(realm="http-auth@example.org", qop="auth, auth-int", )"
                               R"(nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", )"
                               R"(opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")";
    const TCredentials mufasa{"Mufasa", "Circle of Life"};
    const std::string cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";

    auto md5 = ReadDigestChallenge(ParseChallenges("Digest algorithm=MD5, " + params)[0]);
    ASSERT_TRUE(md5);
    EXPECT_EQ(DigestAuthorization(*md5, mufasa, "GET", "/dir/index.html", 1, cnonce),
              R"(Digest username="Mufasa", realm="http-auth@example.org", uri="/dir/index.html", algorithm=MD5, )"
              R"(nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", nc=00000001, )"
              R"(cnonce="f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", qop=auth, )"
              R"(response="8ca523f5e9506fed4657c9700eebdbec", opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")");

    auto sha256 = ReadDigestChallenge(ParseChallenges("Digest algorithm=SHA-256, " + params)[0]);
    ASSERT_TRUE(sha256);
    EXPECT_EQ(DigestResponse(*sha256, mufasa, "GET", "/dir/index.html", "00000001", cnonce),
              "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
}

// Worked out independently with md5sum, m() { printf '%s' "$1" | md5sum; }:
//   HA1  = m 'admin:spa admin:s3cret pass'          = 28e29bb0ab1a68f8a36885b72d69d11d
//   sess = m "$HA1:abc123:0a4f113b"                  = 7f922a407f75fa4aa7b4b128022e7918
//   HA2  = m 'POST:/admin/asipura.spa'               = 41e83e22454e2f8a05fe770f527e5c06
//   MD5-sess, qop auth, nc 2: m "$sess:abc123:00000002:0a4f113b:auth:$HA2"
//                                                    = bf7166d485bb59a8fef948bbe263db1d
//   MD5, no qop, GET /admin/advanced: m "$HA1:abc123:$(m 'GET:/admin/advanced')"
//                                                    = 08ce4ce32f4bf8ee27db423e41616571
TEST(HttpAuth, DigestKnownAnswers)
{
    const TCredentials admin{"admin", "s3cret pass"};
    auto sess = ReadDigestChallenge(
        ParseChallenges(R"(Digest realm="spa admin", nonce="abc123", algorithm=MD5-sess, qop="auth")")[0]);
    ASSERT_TRUE(sess);
    EXPECT_EQ(DigestAuthorization(*sess, admin, "POST", "/admin/asipura.spa", 2, "0a4f113b"),
              R"(Digest username="admin", realm="spa admin", uri="/admin/asipura.spa", algorithm=MD5-sess, )"
              R"(nonce="abc123", nc=00000002, cnonce="0a4f113b", qop=auth, )"
              R"(response="bf7166d485bb59a8fef948bbe263db1d")");

    auto noQop = ReadDigestChallenge(ParseChallenges(R"(Digest realm="spa admin", nonce="abc123")")[0]);
    ASSERT_TRUE(noQop);
    EXPECT_EQ(DigestAuthorization(*noQop, admin, "GET", "/admin/advanced", 1, "unused"),
              R"(Digest username="admin", realm="spa admin", uri="/admin/advanced", nonce="abc123", )"
              R"(response="08ce4ce32f4bf8ee27db423e41616571")");

    // Quotes and backslashes in what goes back are escaped.
    TDigestChallenge odd;
    odd.Realm = "a\"b";
    odd.Nonce = "n\\1";
    EXPECT_NE(DigestAuthorization(odd, {"x\"y", "p"}, "GET", "/", 1, "c")
                  .find(R"(username="x\"y", realm="a\"b", uri="/", nonce="n\\1")"),
              std::string::npos);
    EXPECT_THROW(DigestAuthorization(odd, {"x\ny", "p"}, "GET", "/", 1, "c"), DeviceError);
}

TEST(HttpAuth, DigestChallengesThatCantBeAnswered)
{
    for (const char* value : {
             R"(Digest realm="a")",                                  // no nonce
             R"(Digest realm="a", nonce="1", qop="auth-int")",       // only integrity protection
             R"(Digest realm="a", nonce="1", algorithm=SHA-512-256)",
             R"(Basic realm="a", nonce="1")",
         })
        EXPECT_FALSE(ReadDigestChallenge(ParseChallenges(value)[0])) << value;
    auto stale = ReadDigestChallenge(ParseChallenges(R"(Digest nonce="1", stale="TRUE")")[0]);
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->Stale);
    EXPECT_EQ(stale->Realm, "");
}

TEST(HttpAuth, ClientNoncesAreFresh)
{
    std::string first = NewClientNonce();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, NewClientNonce());
}

} // namespace
