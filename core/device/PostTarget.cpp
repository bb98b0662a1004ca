/*
 * Decides where a settings form is posted. FormAction finds the action of the form before the
 * page's first data field, ResolveReference resolves it against the page's URL, and PostUrl keeps
 * the result only when it points back at the adapter, falling back to the default post path
 * otherwise.
 */
#include "device/PostTarget.h"
#include "device/DeviceAddress.h"
#include "config/Sipura.h"

#include <uriparser/Uri.h>

#include <memory>

namespace {

// A parsed URI whose members are freed with it.
struct TUri {
    UriUriA Uri {};
    bool Parsed = false;

    explicit TUri(std::string_view text)
    {
        const char* error = nullptr;
        Parsed = uriParseSingleUriExA(&Uri, text.data(), text.data() + text.size(), &error) == URI_SUCCESS;
    }
    TUri() = default;
    // Members are freed only once a parse or resolve has set Parsed; copying is deleted so they
    // are never freed twice.
    ~TUri()
    {
        if (Parsed)
            uriFreeUriMembersA(&Uri);
    }
    TUri(const TUri&) = delete;
    TUri& operator=(const TUri&) = delete;
};

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\r\n\f";
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

} // namespace

std::string FormAction(std::string_view page)
{
    TSipura scanner;
    scanner.Data = page;
    // Skips every tag up to and including the body tag.
    while (scanner.Pos <= scanner.Data.size())
        if (TSipura::IsBodyTag(scanner.NextTagView()))
            break;
    std::string action;
    while (scanner.Pos <= scanner.Data.size()) {
        const auto tag = scanner.NextTagView();
        const std::string name = TSipura::TagName(tag);
        if (name != "FORM" && name != "INPUT" && name != "SELECT")
            continue;
        scanner.SplitAttributes(TSipura::TagAttributes(tag));
        // Each form tag replaces the remembered action, so the form nearest before the first field
        // wins.
        if (name == "FORM") {
            action = Trimmed(scanner.GetAttribute("Action"));
            continue;
        }
        const std::string type = scanner.GetAttribute("Type");
        // The first field that is no submit or reset button decides: the action of the last form
        // before it, empty when no form came first.
        if (name == "SELECT" || !(SameText(type, "Submit") || SameText(type, "Reset")))
            return action;
    }
    return {};
}

std::optional<std::string> ResolveReference(std::string_view base, std::string_view reference)
{
    TUri baseUri(base), referenceUri(reference);
    if (!baseUri.Parsed || !referenceUri.Parsed)
        return std::nullopt;
    TUri resolved;
    if (uriAddBaseUriExA(&resolved.Uri, &referenceUri.Uri, &baseUri.Uri, URI_RESOLVE_STRICTLY) != URI_SUCCESS)
        return std::nullopt;
    resolved.Parsed = true;
    // The resolved URL carries no fragment.
    resolved.Uri.fragment.first = nullptr;
    resolved.Uri.fragment.afterLast = nullptr;
    int length = 0;
    if (uriToStringCharsRequiredA(&resolved.Uri, &length) != URI_SUCCESS)
        return std::nullopt;
    // One extra byte for the terminator uriToStringA writes, dropped again by the resize.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    if (uriToStringA(text.data(), &resolved.Uri, length + 1, nullptr) != URI_SUCCESS)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string DefaultPostUrl(std::string_view address)
{
    return PageUrl(address, DefaultPostPath);
}

std::string PostUrl(std::string_view address, std::string_view pagePath, std::string_view page)
{
    const std::string action = FormAction(page);
    if (action.empty())
        return DefaultPostUrl(address);
    const std::string base = PageUrl(address, pagePath);
    const auto resolved = ResolveReference(base, action);
    // Only a target on the adapter itself: the same "http://" and host and
    // port, then the path.
    const std::string origin = base.substr(0, base.find('/', 7));
    if (!resolved || resolved->compare(0, origin.size(), origin) != 0
        || (resolved->size() > origin.size() && (*resolved)[origin.size()] != '/'))
        return DefaultPostUrl(address);
    return *resolved;
}
