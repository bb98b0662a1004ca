// The pages of two adapter models for the tests of setting names: the same
// settings under field numbers that all differ, in another order, on tabs
// in another order, one choice's labels in other letter case, and one
// setting on each side only. Served by scripted peers.
#pragma once

#include <string>

inline const char* const ModelA =
    "<html><body><form action=\"asipura.spa\" method=\"POST\">"
    "<div class=\"tab-page\" id=\"SIP\"><table>"
    "<tr><td>SIP T1:<td><input name=\"22511\" value=\".5\">"
    "</table></div><div class=\"tab-page\" id=\"Ext 1\"><table>"
    "<tr><td>Line Enable:<td><select name=\"11759\"><option value=\"1\" selected>yes</option>"
    "<option value=\"0\">no</option></select>"
    "<tr><td>Display Name:<td><input name=\"11000\" value=\"Front desk\">"
    "<tr><td>Password:<td><input name=\"P11001\" value=\"****\">"
    "<tr><td>Only On A:<td><input name=\"11002\" value=\"a\">"
    "</table></div></form></body></html>";

inline const char* const ModelB =
    "<html><body><form action=\"asipura.spa\" method=\"POST\">"
    "<div class=\"tab-page\" id=\"Ext 1\"><table>"
    "<tr><td>Display Name:<td><input name=\"500\" value=\"\">"
    "<tr><td>Line Enable:<td><select name=\"501\"><option value=\"on\">Yes</option>"
    "<option value=\"off\" selected>No</option></select>"
    "<tr><td>Password:<td><input name=\"P502\" value=\"secret\">"
    "<tr><td>Only On B:<td><input name=\"503\" value=\"b\">"
    "</table></div><div class=\"tab-page\" id=\"SIP\"><table>"
    "<tr><td>SIP T1:<td><input name=\"504\" value=\"1\">"
    "</table></div></form></body></html>";

// Model B's page as another firmware writes it: the body tag with attributes,
// the product and software named, and a form that posts elsewhere.
inline std::string ModelBNamed()
{
    const std::string page = ModelB;
    const std::string head = "<html><body><form action=\"asipura.spa\"";
    return "<html><BODY bgcolor=\"white\"><table><tr><td>Product Name:<td>SPA-B"
           "<tr><td>Software Version:<td>2.0.1</table><form action=\"bsipura.spa\""
        + page.substr(head.size());
}

inline std::string ModelPageAnswer(const std::string& page)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
}

