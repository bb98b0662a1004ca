#include "scan/FoundNames.h"

#include <cctype>

namespace {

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
    // A name of dots alone would name no file of its own.
    if (part.empty() || part.find_first_not_of('.') == std::string::npos)
        return "Adapter";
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
