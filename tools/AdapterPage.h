// Advanced administration pages of the adapter's shape, made by the project
// itself: a style sheet and script before the body, then one large form: an
// Info section with the product name, software version, serial number and
// MAC address, numbered inputs
// and selects laid out in table rows with a caption in the cell before each,
// password fields of type password, and the submit and reset buttons at the
// end.
#pragma once

#include "config/Sipura.h"

#include <map>
#include <string>
#include <string_view>

// The fields of a page: about 440 inputs and 200 selects for each copy, the
// names of later copies made distinct by a suffix.
TSipuraValues MakeAdapterFields(int copies = 1);

// The layouts of the adapter family the simulator can show.
//   Phone:   "<body>", the form posts to "asipura.spa", product and software
//            in an Info section of four columns.
//   TwoPort: "<BODY vLink=… >", the form posts to "linksys.pbp", an Info tab
//            of seven columns (two spacer cells, then label, value, label,
//            value) and the firmware version in a banner.
//   Router:  a body tag with attributes, the form posts to "bsipura.spa",
//            product and software under a Status tab's "Product
//            Information"; the settings are voice settings, served at
//            "/admin/voice/advanced", beside the router's own page at
//            "/admin/advanced" (RenderRouterPage).
enum class TAdapterModel { Phone, TwoPort, Router };

// Where a model's page is and where its form posts.
std::string ModelPagePath(TAdapterModel model);
std::string ModelPostPath(TAdapterModel model);

// The MAC address the phone's Info section shows unless told another.
inline constexpr std::string_view DefaultMacAddress = "000E08123456";

// The page that shows `fields`: inputs with their values, selects with their
// options and the option whose label is the field's value marked selected,
// laid out as `model` does; the phone's Info section shows `macAddress`
// (shown as given: the caller passes a MAC address, no markup).
std::string RenderAdapterPage(const TSipuraValues& fields, TAdapterModel model = TAdapterModel::Phone,
                              std::string_view macAddress = DefaultMacAddress);

// What a page shows beyond its fields: the software version (the model's
// own when empty) and the captions of some fields by field name (every
// other field is captioned "Setting N", N its place on the page).
struct TPageLook {
    std::string Software;
    std::map<std::string, std::string> Captions;
};
std::string RenderAdapterPage(const TSipuraValues& fields, TAdapterModel model, std::string_view macAddress,
                              const TPageLook& look);

// The product name and software version a model's page shows unless told
// another version.
std::string ModelProduct(TAdapterModel model);
std::string ModelSoftware(TAdapterModel model);

// The field the simulator captions "Upgrade Enable" (setting name
// Upgrade_Enable): a choice of "yes" and "no", "yes" at first.
inline constexpr std::string_view UpgradeEnableField = "29386";

// The router adapter's page of its network settings, at "/admin/advanced".
std::string RenderRouterPage();

// RenderAdapterPage(MakeAdapterFields(copies)).
std::string MakeAdapterPage(int copies = 1);
