#include "scan/FoundNames.h"

#include <cctype>

namespace {

// Room kept after the product for "-" and the MAC's six digits, and for a
// number "-2" ... "-99999999".
constexpr std::size_t MacRoom = 7;
constexpr std::size_t NumberRoom = 9;
constexpr std::size_t MaxProductPart = MaxFoundNameBytes - MacRoom - NumberRoom;

// What stands for a product that makes no name.
const char* const AnyProduct = "adapter";

bool IsNameByte(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
}

// The product with every other byte made "-", runs of them one.
std::string ProductPart(const std::string& product)
{
    std::string part;
    for (unsigned char c : product) {
        if (IsNameByte(c) && c < 0x80)
            part += static_cast<char>(c);
        else if (!part.empty() && part.back() != '-')
            part += '-';
    }
    while (!part.empty() && (part.back() == '-' || part.back() == '.'))
        part.pop_back();
    // A name beginning with "-" reads as an option on a command line.
    part.erase(0, part.find_first_not_of('-'));
    // A name beginning with "." is hidden, or has the shape the writers
    // give their temporary files; a long one leaves no room for the MAC.
    if (part.empty() || part.front() == '.' || part.size() > MaxProductPart)
        return AnyProduct;
    return part;
}

// The last six hex digits, upper case; empty when there are fewer.
std::string MacPart(const std::string& mac)
{
    std::string digits;
    for (unsigned char c : mac)
        if (std::isxdigit(c) && c < 0x80)
            digits += static_cast<char>(std::toupper(c));
    return digits.size() < 6 ? std::string() : digits.substr(digits.size() - 6);
}

} // namespace

std::string FoundAdapterName(const TFoundAdapter& found, const std::function<bool(const std::string&)>& taken)
{
    std::string name = ProductPart(found.Product);
    if (std::string mac = MacPart(found.Mac); !mac.empty())
        name += "-" + mac;
    if (!taken(name))
        return name;
    for (int n = 2;; ++n)
        if (std::string numbered = name + "-" + std::to_string(n); !taken(numbered))
            return numbered;
}
