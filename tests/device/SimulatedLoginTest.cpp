// The simulated adapter's login check against answers worked out outside
// the code: the Base64 of "admin:secret" and the MD5 sums of RFC 7616's
// parts as md5sum gives them, put together here with OpenSSL's MD5.
#include "SimulatedLogin.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>

namespace {

const std::string BasicRight = "Basic YWRtaW46c2VjcmV0";  // admin:secret
const std::string BasicWrong = "Basic YWRtaW46d3Jvbmc=";  // admin:wrong
// md5sum of "admin:spa admin:secret", of "GET:/admin/advanced".
const std::string Ha1 = "d0eb79c19f1fc879e24b0cea625b2aba";
const std::string Ha2Get = "c0b280b766dd0fd4c95330cf4d4fe53a";
const std::string Target = "/admin/advanced";

std::string Md5Hex(const std::string& text)
{
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), sum, &size, EVP_md5(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i)
        hex += {digits[sum[i] >> 4], digits[sum[i] & 15]};
    return hex;
}

// The value of a quoted parameter of a challenge.
std::string Param(const std::string& challenge, const std::string& name)
{
    std::smatch found;
    if (!std::regex_search(challenge, found, std::regex(name + "=\"([^\"]*)\"")))
        return {};
    return found[1];
}

// An Authorization value answering `challenge` for user admin, with the
// password whose HA1 is given.
std::string DigestAnswer(const std::string& challenge, const std::string& ha1, const std::string& nc,
                         const std::string& uri = Target, bool qop = true)
{
    const std::string nonce = Param(challenge, "nonce");
    const std::string cnonce = "0a4f113b";
    const std::string response = qop ? Md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + Ha2Get)
                                     : Md5Hex(ha1 + ":" + nonce + ":" + Ha2Get);
    std::string answer = "Digest username=\"admin\", realm=\"spa admin\", nonce=\"" + nonce + "\", uri=\"" + uri
        + "\", response=\"" + response + "\", opaque=\"" + Param(challenge, "opaque") + "\", algorithm=MD5";
    if (qop)
        answer += ", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + "\"";
    return answer;
}

TEST(SimulatedLogin, BasicTakesOnlyTheRightPassword)
{
    TSimulatedLogin login("secret", TSimulatedLogin::TScheme::Basic, false, 0);
    const std::optional<std::string> refused = "Basic realm=\"spa admin\"";
    EXPECT_EQ(login.Check("GET", Target, BasicRight), std::nullopt);
    for (const std::string& wrong : {BasicWrong, std::string(), std::string("Basic YWRtaW46c2VjcmV0 "),
                                    std::string("Basic dXNlcjpzZWNyZXQ=")})  // user:secret
        EXPECT_EQ(login.Check("GET", Target, wrong), refused) << wrong;
}

TEST(SimulatedLogin, DigestTakesTheRightAnswerWithCountsGoingUp)
{
    TSimulatedLogin login("secret", TSimulatedLogin::TScheme::Digest, true, 0);
    const std::string challenge = *login.Check("GET", Target, "");
    EXPECT_TRUE(std::regex_match(challenge, std::regex("Digest realm=\"spa admin\", nonce=\"[^\"]+\", "
                                                       "opaque=\"[^\"]+\", algorithm=MD5, qop=\"auth\"")))
        << challenge;

    EXPECT_EQ(login.Check("GET", Target, DigestAnswer(challenge, Ha1, "00000001")), std::nullopt);
    EXPECT_EQ(login.Check("GET", Target, DigestAnswer(challenge, Ha1, "00000003")), std::nullopt);
    // Refused, each with a fresh challenge: a count not above the last, the
    // wrong password, another target, another method.
    const std::string wrongHa1 = Md5Hex("admin:spa admin:wrong");
    const struct {
        const char* What;
        std::string Method, Authorization;
    } refusals[] = {
        {"count again", "GET", DigestAnswer(challenge, Ha1, "00000003")},
        {"count lower", "GET", DigestAnswer(challenge, Ha1, "00000002")},
        {"wrong password", "GET", DigestAnswer(challenge, wrongHa1, "00000004")},
        {"other uri", "GET", DigestAnswer(challenge, Ha1, "00000005", "/admin/other")},
        {"other method", "POST", DigestAnswer(challenge, Ha1, "00000006")},
        {"no qop", "GET", DigestAnswer(challenge, Ha1, "00000007", Target, false)},
    };
    for (const auto& r : refusals) {
        const auto answer = login.Check(r.Method, Target, r.Authorization);
        ASSERT_TRUE(answer.has_value()) << r.What;
        EXPECT_NE(Param(*answer, "nonce"), Param(challenge, "nonce")) << r.What;
        EXPECT_EQ(answer->find("stale"), std::string::npos) << r.What;
    }
    EXPECT_EQ(login.Check("GET", Target, DigestAnswer(challenge, Ha1, "00000008")), std::nullopt);
}

TEST(SimulatedLogin, DigestWithoutQopAndANonceThatRunsOut)
{
    TSimulatedLogin login("secret", TSimulatedLogin::TScheme::Digest, false, 2);
    const std::string challenge = *login.Check("GET", Target, "");
    EXPECT_EQ(challenge.find("qop"), std::string::npos) << challenge;
    const std::string answer = DigestAnswer(challenge, Ha1, "", Target, false);
    EXPECT_EQ(login.Check("GET", Target, answer), std::nullopt);
    EXPECT_EQ(login.Check("GET", Target, answer), std::nullopt);
    // The third use of the nonce: stale, though the password is right.
    const auto stale = login.Check("GET", Target, answer);
    ASSERT_TRUE(stale.has_value());
    EXPECT_NE(stale->find(", stale=true"), std::string::npos) << *stale;
    EXPECT_EQ(login.Check("GET", Target, DigestAnswer(*stale, Ha1, "", Target, false)), std::nullopt);
}

} // namespace
