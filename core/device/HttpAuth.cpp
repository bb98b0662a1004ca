/*
 * Parses "WWW-Authenticate" values into challenges and builds Basic and Digest "Authorization"
 * values from them. TChallengeReader walks the text once with a single read position,
 * ReadDigestChallenge narrows a parsed challenge to what can be answered, and DigestAuthorization
 * assembles the header around the hash from DigestResponse. Hashing and random bytes come from
 * OpenSSL; a failure there, or a user name that can't go into a header, throws DeviceError.
 */
#include "device/HttpAuth.h"
#include "device/DeviceError.h"
#include "config/Sipura.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>

namespace {

bool IsTokenChar(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken68Char(char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("-._~+/").find(c) != std::string_view::npos;
}

// Tab is not counted, so QuotedString keeps tabs; CheckUserName rejects tab on its own.
bool IsControl(unsigned char c)
{
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// Reads a challenge list left to right.
class TChallengeReader {
public:
    explicit TChallengeReader(std::string_view text)
        : Text(text)
    {
    }

    std::vector<THttpChallenge> ReadAll()
    {
        std::vector<THttpChallenge> challenges;
        for (;;) {
            // Blanks and stray commas between challenges are skipped, so empty list elements such
            // as ", ," are passed over.
            SkipSpacesAndCommas();
            if (AtEnd())
                break;
            THttpChallenge challenge;
            challenge.Scheme = Token();
            if (challenge.Scheme.empty() || !ReadParameters(challenge))
                break;
            challenges.push_back(std::move(challenge));
        }
        return challenges;
    }

private:
    bool AtEnd() const { return At >= Text.size(); }
    char Next() const { return AtEnd() ? '\0' : Text[At]; }

    void SkipSpaces()
    {
        while (Next() == ' ' || Next() == '\t')
            ++At;
    }

    void SkipSpacesAndCommas()
    {
        while (Next() == ' ' || Next() == '\t' || Next() == ',')
            ++At;
    }

    std::string Token()
    {
        std::size_t start = At;
        while (!AtEnd() && IsTokenChar(Text[At]))
            ++At;
        return std::string(Text.substr(start, At - start));
    }

    // After the opening quote; false for one never closed or holding a
    // control character.
    bool QuotedString(std::string& value)
    {
        ++At;
        while (!AtEnd()) {
            char c = Text[At++];
            if (c == '"')
                return true;
            // A backslash takes whatever character follows, which is then checked like any other;
            // a backslash as the last character fails.
            if (c == '\\') {
                if (AtEnd())
                    return false;
                c = Text[At++];
            }
            if (IsControl(static_cast<unsigned char>(c)))
                return false;
            value += c;
        }
        return false;
    }

    // Is a token68 at the read position? It is followed, after any "="
    // padding, by the end of the list or a comma.
    bool Token68Ahead() const
    {
        // For `realm="x"` the run of token68 characters stops at "realm", the "=" is taken as
        // padding, and a quote follows, so parameters are read instead; for `abc==` followed by a
        // comma or the end it is a token68.
        std::size_t end = At;
        while (end < Text.size() && IsToken68Char(Text[end]))
            ++end;
        if (end == At)
            return false;
        std::size_t padding = end;
        while (padding < Text.size() && Text[padding] == '=')
            ++padding;
        while (padding < Text.size() && (Text[padding] == ' ' || Text[padding] == '\t'))
            ++padding;
        return padding == Text.size() || Text[padding] == ',';
    }

    // The parameters after a scheme, up to the next challenge's scheme or
    // the end; false when malformed.
    bool ReadParameters(THttpChallenge& challenge)
    {
        // A scheme followed directly by the end or a comma has no parameters; any other character
        // right after it is malformed.
        if (Next() != ' ' && Next() != '\t')
            return AtEnd() || Next() == ',';
        SkipSpaces();
        if (Token68Ahead()) {
            std::size_t start = At;
            // Consumes the token68 characters and their '=' padding; blanks after them are left
            // for ReadAll to skip.
            while (!AtEnd() && (IsToken68Char(Text[At]) || Text[At] == '='))
                ++At;
            challenge.Token68 = std::string(Text.substr(start, At - start));
            return true;
        }
        for (;;) {
            SkipSpacesAndCommas();
            std::size_t start = At;
            std::string name = Token();
            SkipSpaces();
            // A token not followed by '=' is the next challenge's scheme, so the position rewinds
            // for ReadAll to read it; an empty name at some other character, such as a stray '=',
            // is malformed.
            if (name.empty() || Next() != '=') {
                // The scheme of the next challenge, or the end.
                At = start;
                return name.empty() ? AtEnd() : true;
            }
            ++At;
            SkipSpaces();
            std::string value;
            if (Next() == '"') {
                if (!QuotedString(value))
                    return false;
            } else {
                // An unquoted value is a token and may be empty, as in `a=, b=1`.
                value = Token();
            }
            challenge.Params.emplace_back(std::move(name), std::move(value));
            SkipSpaces();
            if (AtEnd())
                return true;
            // Anything but a comma after a value, such as a second word, makes the challenge
            // malformed.
            if (Next() != ',')
                return false;
        }
    }

    std::string_view Text;
    std::size_t At = 0;
};

// Lowercase, two digits per byte, high half first: the byte 0x1F becomes "1f".
std::string Hex(const unsigned char* bytes, std::size_t count)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 15];
    }
    return text;
}

std::string HashHex(const EVP_MD* kind, std::string_view data)
{
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest sets length to the digest's size, 16 for MD5 and 32 for SHA-256, at most
    // EVP_MAX_MD_SIZE.
    if (EVP_Digest(data.data(), data.size(), hash, &length, kind, nullptr) != 1)
        throw DeviceError("Hashing for the login failed");
    return Hex(hash, length);
}

// A user name goes into the request head: no control characters.
void CheckUserName(std::string_view user)
{
    // Tab counts as a control character here, unlike in IsControl.
    for (unsigned char c : user)
        if (IsControl(c) || c == '\t')
            throw DeviceError("The user name holds a control character");
}

// A quoted-string with '"' and '\' escaped.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

bool THttpChallenge::IsScheme(std::string_view name) const
{
    return SameText(Scheme, name);
}

std::optional<std::string> THttpChallenge::Param(std::string_view name) const
{
    for (const auto& [key, value] : Params)
        if (SameText(key, name))
            return value;
    return std::nullopt;
}

std::vector<THttpChallenge> ParseChallenges(std::string_view value)
{
    return TChallengeReader(value).ReadAll();
}

std::string BasicAuthorization(const TCredentials& credentials)
{
    CheckUserName(credentials.User);
    // In Basic the first colon separates user from password, so a colon in the user name would
    // move the split.
    if (credentials.User.find(':') != std::string::npos)
        throw DeviceError("A user name with a colon can't be sent with Basic");
    std::string plain = credentials.User + ":" + credentials.Password;
    // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes plus a terminating
    // NUL, which the resize drops: "u:pw" (4 bytes) needs 8 + 1.
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                 reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return "Basic " + encoded;
}

std::optional<TDigestChallenge> ReadDigestChallenge(const THttpChallenge& challenge)
{
    if (!challenge.IsScheme("Digest"))
        return std::nullopt;
    TDigestChallenge digest;
    // Without a nonce there is nothing to answer with, so the challenge is not usable.
    auto nonce = challenge.Param("nonce");
    if (!nonce)
        return std::nullopt;
    digest.Nonce = *nonce;
    digest.Realm = challenge.Param("realm").value_or("");
    digest.Opaque = challenge.Param("opaque");
    digest.Algorithm = challenge.Param("algorithm");
    if (digest.Algorithm) {
        std::string_view name = *digest.Algorithm;
        // The suffix needs something before it, so a bare "-sess" fails the name check below;
        // "SHA-256-sess" gives Session and Sha256.
        if (name.size() > 5 && SameText(name.substr(name.size() - 5), "-sess")) {
            digest.Session = true;
            name.remove_suffix(5);
        }
        if (SameText(name, "SHA-256"))
            digest.Sha256 = true;
        else if (!SameText(name, "MD5"))
            return std::nullopt;
    }
    if (auto qop = challenge.Param("qop")) {
        // A comma-separated list of tokens.
        std::string_view list = *qop;
        // Stops at the first item equal to "auth" in any letter case: in "auth-int, auth" the
        // first item fails and the second sets Qop.
        while (!list.empty() && !digest.Qop) {
            std::size_t comma = list.find(',');
            std::string_view item = list.substr(0, comma);
            while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
                item.remove_prefix(1);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
                item.remove_suffix(1);
            digest.Qop = SameText(item, "auth");
            list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        }
        if (!digest.Qop)
            return std::nullopt;
    }
    // Any stale value other than "true" (letter case ignored) counts as not stale.
    digest.Stale = SameText(challenge.Param("stale").value_or(""), "true");
    return digest;
}

std::string DigestResponse(const TDigestChallenge& challenge, const TCredentials& credentials,
                           std::string_view method, std::string_view uri, std::string_view nc,
                           std::string_view cnonce)
{
    const EVP_MD* kind = challenge.Sha256 ? EVP_sha256() : EVP_md5();
    // HA1 comes from user, realm and password; the session form hashes it again with the server
    // and client nonces.
    std::string ha1 = HashHex(kind, credentials.User + ":" + challenge.Realm + ":" + credentials.Password);
    if (challenge.Session)
        ha1 = HashHex(kind, ha1 + ":" + challenge.Nonce + ":" + std::string(cnonce));
    std::string ha2 = HashHex(kind, std::string(method) + ":" + std::string(uri));
    // With qop the response also covers the count, the client nonce and "auth"; without it only
    // the nonce and HA2.
    if (challenge.Qop)
        return HashHex(kind, ha1 + ":" + challenge.Nonce + ":" + std::string(nc) + ":" + std::string(cnonce)
                                 + ":auth:" + ha2);
    return HashHex(kind, ha1 + ":" + challenge.Nonce + ":" + ha2);
}

std::string DigestAuthorization(const TDigestChallenge& challenge, const TCredentials& credentials,
                                std::string_view method, std::string_view uri, std::uint32_t nc,
                                std::string_view cnonce)
{
    CheckUserName(credentials.User);
    char count[9];
    // Eight lowercase hex digits, as the count is both sent and hashed: 1 gives "00000001", 26
    // gives "0000001a"; the buffer holds the 8 digits and the terminator.
    std::snprintf(count, sizeof count, "%08x", static_cast<unsigned>(nc));
    std::string value = "Digest username=" + Quoted(credentials.User) + ", realm=" + Quoted(challenge.Realm)
        + ", uri=" + Quoted(uri);
    if (challenge.Algorithm)
        value += ", algorithm=" + *challenge.Algorithm;
    value += ", nonce=" + Quoted(challenge.Nonce);
    if (challenge.Qop)
        value += std::string(", nc=") + count;
    // A session algorithm needs the client nonce even without qop.
    if (challenge.Qop || challenge.Session)
        value += ", cnonce=" + Quoted(cnonce);
    if (challenge.Qop)
        value += ", qop=auth";
    // Hashed from the same count text and client nonce the header carries.
    value += ", response=\"" + DigestResponse(challenge, credentials, method, uri, count, cnonce) + "\"";
    if (challenge.Opaque)
        value += ", opaque=" + Quoted(*challenge.Opaque);
    return value;
}

std::string NewClientNonce()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw DeviceError("No random bytes for the login");
    // 16 bytes give a 32-character nonce.
    return Hex(bytes, sizeof bytes);
}
