// The adapters' requests by URL: a GET of "/admin/resync?URL" makes the
// adapter fetch the provisioning profile at URL at once, one of
// "/admin/upgrade?URL" fetch the firmware image at URL and restart into
// it, one of "/admin/reboot" restart.
#pragma once

#include <string>
#include <string_view>

// "/admin/resync?" + `profileUrl`, each byte of the URL outside the
// characters a URL's query may hold as they are (letters, digits,
// "-._~!$&'()*+,;=:@/?") written as "%XX" ("%" itself too, so that the
// adapter reads back exactly the URL given). Throws DeviceError for a URL
// that does not start with "http://", "https://" or "tftp://" (any letter
// case) followed by a host: the adapters fetch profiles by those alone.
std::string ResyncPath(std::string_view profileUrl);

// "/admin/upgrade?" + `imageUrl`, escaped as ResyncPath escapes the
// profile's URL; throws DeviceError for the URLs it refuses.
std::string UpgradePath(std::string_view imageUrl);

// The restart request's path.
inline constexpr std::string_view RebootPath = "/admin/reboot";
