// Where a write goes: the form of the adapter's page posts to its own
// action, resolved against the page's URL as a browser does (RFC 3986).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where a write goes when the page names no target of its own.
inline constexpr std::string_view DefaultPostPath = "/admin/asipura.spa";

// The "action" attribute of the form that holds the page's first field
// (the first input or select after the body tag, as the scanner finds them),
// spaces around it dropped; empty when that form has none or the page has no
// field.
std::string FormAction(std::string_view page);

// `reference` resolved against the absolute URL `base` (RFC 3986, section
// 5.2, strictly), without a fragment; none when either can't be read as a
// URI.
std::optional<std::string> ResolveReference(std::string_view base, std::string_view reference);

// The URL a write to the adapter at `address` posts to, once the page at
// `pagePath` read `page`: the page's form action resolved against
// "http://" + address + pagePath. It is "http://" + address +
// "/admin/asipura.spa" when the page has no form action, when the action
// can't be resolved, and when it leads off the adapter (another scheme, host
// or port), so that no configuration is ever posted elsewhere.
std::string PostUrl(std::string_view address, std::string_view pagePath, std::string_view page);

// The same when the page could not be read.
std::string DefaultPostUrl(std::string_view address);
