// Where a write goes, what a pasted address becomes, and a page without
// settings.
#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "device/PageSettings.h"
#include "device/PostTarget.h"

#include <gtest/gtest.h>

namespace {

struct TTargetCase {
    std::string Address, PagePath, Page, Expected;
};

std::string Form(const std::string& formTag)
{
    return "<html><body>" + formTag + "<input name=1 value=a></form></body></html>";
}

// The form holding the page's first field posts to its action, resolved
// against the page's URL; no action, one that can't be read and one that
// leads off the adapter all post to the default target.
TEST(PostTarget, TheFormsActionResolvedAgainstThePage)
{
    const std::string a = "192.168.0.2";
    const TTargetCase cases[] = {
        {a, "/admin/advanced", Form("<form action=\"asipura.spa\" method=\"POST\">"), "http://192.168.0.2/admin/asipura.spa"},
        {a, "/admin/advanced", Form("<form method=\"POST\">"), "http://192.168.0.2/admin/asipura.spa"},
        {a, "/admin/advanced", Form("<form action=\"\">"), "http://192.168.0.2/admin/asipura.spa"},
        {a, "/admin/advanced", Form("<form action=\"bsipura.spa\">"), "http://192.168.0.2/admin/bsipura.spa"},
        {a, "/admin/voice/advanced", Form("<form action=\"bsipura.spa\">"), "http://192.168.0.2/admin/voice/bsipura.spa"},
        {a, "/admin/advanced", Form("<FORM ACTION=linksys.pbp>"), "http://192.168.0.2/admin/linksys.pbp"},
        {a, "/admin/advanced", Form("<form action=\" ../set.cgi?x=1#top \">"), "http://192.168.0.2/set.cgi?x=1"},
        {a, "/admin/voice/advanced", Form("<form action=\"/admin/asipura.spa\">"), "http://192.168.0.2/admin/asipura.spa"},
        {"192.168.0.2:8080/pfx", "/admin/advanced", Form("<form action=\"bsipura.spa\">"),
         "http://192.168.0.2:8080/pfx/admin/bsipura.spa"},
        {"http://192.168.0.2/", "/admin/advanced", Form("<form action=\"bsipura.spa\">"), "http://192.168.0.2/admin/bsipura.spa"},
        {a, "/admin/advanced", Form("<form action=\"http://192.168.0.2/admin/x.spa\">"), "http://192.168.0.2/admin/x.spa"},
        {a, "/admin/advanced", Form("<form action=\"http://elsewhere.example/steal\">"), "http://192.168.0.2/admin/asipura.spa"},
        {a, "/admin/advanced", Form("<form action=\"//elsewhere.example/steal\">"), "http://192.168.0.2/admin/asipura.spa"},
        {a, "/admin/advanced", Form("<form action=\"http://192.168.0.2:81/x\">"), "http://192.168.0.2/admin/asipura.spa"},
        {a, "/admin/advanced", Form("<form action=\"a b.spa\">"), "http://192.168.0.2/admin/asipura.spa"},
        // The form of the fields counts, not a search form before it, nor
        // one before the body tag.
        {a, "/admin/advanced",
         "<form action=\"head.cgi\"><BODY vLink=#ffffff><form action=\"search.cgi\"><input type=submit></form>"
         "<form action=\"linksys.pbp\"><select name=s><option>x</option></select>",
         "http://192.168.0.2/admin/linksys.pbp"},
        {a, "/admin/advanced", "<body><form action=\"login.cgi\"><input type=submit>", "http://192.168.0.2/admin/asipura.spa"},
        {a, "/admin/advanced", "", "http://192.168.0.2/admin/asipura.spa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PostUrl(c.Address, c.PagePath, c.Page), c.Expected) << c.Page;
}

TEST(PostTarget, ReferenceResolutionFollowsTheRfc)
{
    // The normal examples of RFC 3986, section 5.4.1, and two abnormal ones.
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<std::string, std::string> cases[] = {
        {"g", "http://a/b/c/g"},      {"./g", "http://a/b/c/g"},     {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},         {"?y", "http://a/b/c/d;p?y"},  {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q"}, {";x", "http://a/b/c/;x"},     {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},       {"..", "http://a/b/"},         {"../..", "http://a/"},
        {"../../../g", "http://a/g"}, {"/./g", "http://a/g"},
    };
    for (const auto& [reference, expected] : cases)
        EXPECT_EQ(ResolveReference(base, reference), expected) << reference;
    EXPECT_EQ(ResolveReference(base, "a b"), std::nullopt);
}

TEST(Address, PastedFromABrowser)
{
    const std::pair<std::string, std::string> cases[] = {
        {"192.168.0.2", "192.168.0.2"},
        {"http://192.168.0.2", "192.168.0.2"},
        {"http://192.168.0.2/", "192.168.0.2"},
        {"HTTP://adapter:8080//", "adapter:8080"},
        {"adapter/pfx/", "adapter/pfx"},
        {"", ""},
    };
    for (const auto& [typed, address] : cases)
        EXPECT_EQ(NormalAddress(typed), address) << typed;
    for (const char* secure : {"https://192.168.0.2", "HTTPS://adapter/"}) {
        try {
            NormalAddress(secure);
            ADD_FAILURE() << secure;
        } catch (const DeviceError& e) {
            EXPECT_NE(std::string(e.what()).find("\"https://\" addresses can't be used"), std::string::npos);
        }
    }
    EXPECT_EQ(PageUrl("http://adapter/", "/admin/voice/advanced"), "http://adapter/admin/voice/advanced");
}

// An address copied from a browser's address bar is the address plus the
// page, wherever an address is taken.
TEST(Address, PastedWithItsPageIsTheAddressAndThePage)
{
    struct TCase {
        const char* Typed;
        const char* Address;
        const char* Page;
    };
    const TCase cases[] = {
        {"192.168.0.5", "192.168.0.5", ""},
        {"192.168.0.5/", "192.168.0.5", ""},
        {"192.168.0.5:8080/admin/advanced", "192.168.0.5:8080", "/admin/advanced"},
        {"http://192.168.0.5:8080/admin/voice/advanced/", "192.168.0.5:8080", "/admin/voice/advanced"},
        {"HTTP://Adapter.lan/admin/advanced#Ext%201", "Adapter.lan", "/admin/advanced"},
        {"192.168.0.5/admin/advanced?tab=1", "192.168.0.5", "/admin/advanced?tab=1"},
    };
    for (const auto& [typed, address, page] : cases) {
        const TAdapterAddress read = ReadAdapterAddress(typed);
        EXPECT_EQ(read.Address, address) << typed;
        EXPECT_EQ(read.Page, page) << typed;
    }
    for (const char* bad : {"https://192.168.0.5/admin/advanced", "192.168.0.5:80800/admin/advanced",
                            "192.168.0.300/admin/advanced", "/admin/advanced", "192.168.0.5/admin advanced"})
        EXPECT_THROW(ReadAdapterAddress(bad), DeviceError) << bad;

    // A page given apart as well: taken where the two agree.
    const TAdapterAddress withPage = ReadAdapterAddress("192.168.0.5/admin/voice/advanced");
    EXPECT_EQ(OnePage(withPage, ""), "/admin/voice/advanced");
    EXPECT_EQ(OnePage(withPage, "/admin/voice/advanced"), "/admin/voice/advanced");
    EXPECT_EQ(OnePage(ReadAdapterAddress("192.168.0.5"), "/admin/voice/advanced"), "/admin/voice/advanced");
    EXPECT_EQ(OnePage(ReadAdapterAddress("192.168.0.5"), ""), "");
    EXPECT_THROW(OnePage(withPage, "/admin/advanced"), DeviceError);
}

TEST(Address, PagePathStartsWithASlash)
{
    EXPECT_NO_THROW(CheckPagePath("/admin/voice/advanced"));
    for (const char* bad : {"", "admin/advanced", "/admin advanced", "/admin\r\nX: y"})
        EXPECT_THROW(CheckPagePath(bad), DeviceError) << bad;
}

TEST(PageSettings, APageWithoutSettingsIsAFailedFetch)
{
    for (const char* page : {"", "<html><body>Login<form action=login.cgi><input type=submit></form>",
                             "<html><input name=a></html>"}) {
        TSipura config;
        try {
            ReadPageSettings(config, page);
            ADD_FAILURE() << page;
        } catch (const DeviceError& e) {
            EXPECT_STREQ(e.what(), "The adapter's page holds no settings");
        }
    }
    TSipura config;
    ReadPageSettings(config, "<body><input name=a value=1>");
    EXPECT_EQ(config.Values.Count(), 1u);
    // The scanner's own errors pass on as they are, not as failed fetches.
    try {
        ReadPageSettings(config, "<body><select name=s><option>x<b>");
        ADD_FAILURE();
    } catch (const DeviceError&) {
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing /OPTION tag");
    }
}

} // namespace
