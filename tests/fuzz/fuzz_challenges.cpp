// Arbitrary "WWW-Authenticate" values through the challenge reader, and
// every Digest challenge it can answer answered: the answer stays one
// header line and reads back with the realm and nonce it was made from.
#include "device/DeviceError.h"
#include "device/HttpAuth.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& challenge : ParseChallenges(text)) {
        auto digest = ReadDigestChallenge(challenge);
        if (!digest)
            continue;
        std::string value = DigestAuthorization(*digest, {"admin", "pass"}, "GET", "/admin/advanced", 1, "c");
        if (value.find_first_of("\r\n") != std::string::npos)
            std::abort();
        auto back = ParseChallenges(value);
        if (back.size() != 1 || back[0].Param("realm") != digest->Realm || back[0].Param("nonce") != digest->Nonce)
            std::abort();
    }
    return 0;
}
