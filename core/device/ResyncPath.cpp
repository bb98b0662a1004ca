/*
 * Builds the request paths that make an adapter fetch a profile or a firmware image. The URL is
 * first checked to start with a fetch scheme and a host. It is then appended byte by byte to the
 * fixed request prefix, and any byte a query can't hold is escaped.
 */
#include "device/ResyncPath.h"

#include "config/Sipura.h"
#include "device/DeviceError.h"

#include <array>

namespace {

// A byte a URL's query holds as it is: an unreserved character, a
// sub-delimiter, ":", "@", "/" or "?".
bool StaysInQuery(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~!$&'()*+,;=:@/?").find(static_cast<char>(c)) != std::string_view::npos;
}

bool HasFetchScheme(std::string_view url)
{
    for (std::string_view scheme : {"http://", "https://", "tftp://"})
        if (url.size() > scheme.size() && SameText(url.substr(0, scheme.size()), scheme)
            && url[scheme.size()] != '/')
            return true;
    return false;
}

// `path` + `url`, each byte a query does not hold as it is escaped.
std::string QueryPath(std::string path, std::string_view url)
{
    static constexpr std::array<char, 16> Hex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                 '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    path.reserve(path.size() + url.size() * 3);
    for (unsigned char c : url) {
        if (StaysInQuery(c)) {
            path += static_cast<char>(c);
        } else {
            path += '%';
            // Each escaped byte becomes two capital hex digits, high half first: a space (0x20)
            // gives "%20" and "%" (0x25) gives "%25".
            path += Hex[c >> 4];
            path += Hex[c & 0x0F];
        }
    }
    return path;
}

} // namespace

std::string ResyncPath(std::string_view profileUrl)
{
    if (!HasFetchScheme(profileUrl))
        throw DeviceError("The profile's URL must start with http://, https:// or tftp:// and a host");
    return QueryPath("/admin/resync?", profileUrl);
}

std::string UpgradePath(std::string_view imageUrl)
{
    if (!HasFetchScheme(imageUrl))
        throw DeviceError("The firmware's URL must start with http://, https:// or tftp:// and a host");
    return QueryPath("/admin/upgrade?", imageUrl);
}
