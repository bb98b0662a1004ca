// The phone's page naming another product and MAC address in its Info
// section, as a scripted peer answers it: an adapter whose product text is
// whatever a test needs.
#pragma once

#include "AdapterPage.h"

#include <stdexcept>
#include <string>

inline std::string PageOfProduct(const std::string& product, const std::string& mac)
{
    std::string page = RenderAdapterPage(MakeAdapterFields(), TAdapterModel::Phone, mac);
    const std::string shown = ">SPA-3000<";
    const std::size_t at = page.find(shown);
    if (at == std::string::npos)
        throw std::logic_error("the phone's page names no product");
    return page.replace(at + 1, shown.size() - 2, product);
}

inline std::string ProductPageAnswer(const std::string& product, const std::string& mac)
{
    const std::string page = PageOfProduct(product, mac);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n"
           + page;
}
