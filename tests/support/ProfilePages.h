// Small adapter pages for the tests of a profile applied to many adapters:
// a display name, a proxy, a line's choice and a timer under field numbers
// from `first` on, so that two models differ only in their numbers; and the
// entry such a page makes, as fetch and backup write it.
#pragma once

#include "config/Sipura.h"

#include <string>

inline std::string ProfilePage(int first, const std::string& proxy, const std::string& enabled,
                               const std::string& name)
{
    auto field = [&](int offset) { return std::to_string(first + offset); };
    return "<html><body><form action=\"apply.spa\" method=\"POST\">"
           "<div class=\"tab-page\" id=\"Ext 1\"><table>"
           "<tr><td>Display Name:<td><input name=\""
        + field(0) + "\" value=\"" + name + "\"><tr><td>Proxy:<td><input name=\"" + field(1) + "\" value=\"" + proxy
        + "\"><tr><td>Line Enable:<td><select name=\"" + field(2) + "\"><option value=\"1\""
        + (enabled == "yes" ? " selected" : "") + ">yes</option><option value=\"0\""
        + (enabled == "no" ? " selected" : "") + ">no</option></select>"
        + "</table></div><div class=\"tab-page\" id=\"SIP\"><table><tr><td>SIP T1:<td><input name=\"" + field(3)
        + "\" value=\".5\"></table></div></form></body></html>";
}

// The profile the tests apply: a new proxy, the line turned off.
inline const char* const TwoSettingProfile = "<flat-profile>\n"
                                             "  <Proxy_1_>sip.new.example</Proxy_1_>\n"
                                             "  <Line_Enable_1_>no</Line_Enable_1_>\n"
                                             "</flat-profile>\n";

inline std::string EntryOfPage(const std::string& page)
{
    TSipura config;
    config.Data = page;
    config.ParsePage();
    return config.SaveToText();
}

inline const char* const OkAnswer = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK";

inline std::string RequestBody(const std::string& request)
{
    return request.substr(request.find("\r\n\r\n") + 4);
}
