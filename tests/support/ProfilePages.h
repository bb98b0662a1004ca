// Small adapter pages for the tests of a profile applied to many adapters:
// a display name, a proxy, a line's choice and a timer under field numbers
// from `first` on, so that two models differ only in their numbers; and the
// entry such a page makes, as fetch and backup write it; scripted adapters
// serving them.
#pragma once

#include "ScriptedPeer.h"
#include "TwoModelPages.h"
#include "config/Sipura.h"

#include <string>
#include <vector>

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

// An adapter's script for one change: read for the preview, read again
// right before the write (as `now`, when something changed in between),
// written, read back with the new values.
inline std::vector<TScriptedPeer::TConnection> ChangingAdapter(const std::string& before, const std::string& after,
                                                               const std::string& now = {})
{
    return {{{ModelPageAnswer(before)}},
            {{ModelPageAnswer(now.empty() ? before : now)}},
            {{OkAnswer}},
            {{ModelPageAnswer(after)}}};
}

// Three adapters on 127.0.0.2 to .4 for TwoSettingProfile: front changes
// both settings, back (under other field numbers) the proxy only, done
// already holds both and is only read.
struct TThreeAdapters {
    const std::string FrontBefore = ProfilePage(100, "sip.old.example", "yes", "Front");
    const std::string FrontAfter = ProfilePage(100, "sip.new.example", "no", "Front");
    const std::string BackBefore = ProfilePage(700, "sip.old.example", "no", "Back");
    const std::string BackAfter = ProfilePage(700, "sip.new.example", "no", "Back");
    const std::string Done = ProfilePage(300, "sip.new.example", "no", "Done");
    TScriptedPeer Front{ChangingAdapter(FrontBefore, FrontAfter), 0, "127.0.0.2"};
    TScriptedPeer Back{ChangingAdapter(BackBefore, BackAfter), 0, "127.0.0.3"};
    TScriptedPeer Third{{{{ModelPageAnswer(Done)}}}, 0, "127.0.0.4"};
};
