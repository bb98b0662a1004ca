// Advanced administration pages of the adapter's shape, made by the project
// itself: a style sheet and script before the body, then one large form: an
// Info section with the product name, software version, serial number and
// MAC address, then the model's tabs and their sections (PageLayout.h) with
// numbered inputs and selects laid out in table rows with a caption in the
// cell before each, password fields of type password, and the submit and
// reset buttons at the end.
#pragma once

#include "PageLayout.h"
#include "config/Sipura.h"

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
// Each lays its settings out on its own tabs (PageLayout.h).

// Where a model's page is and where its form posts.
std::string ModelPagePath(TAdapterModel model);
std::string ModelPostPath(TAdapterModel model);

// The MAC address the phone's Info section shows unless told another.
inline constexpr std::string_view DefaultMacAddress = "000E08123456";

// The MAC address a model's page shows unless told another.
std::string ModelMacAddress(TAdapterModel model);

// The page that shows `fields`: inputs with their values, selects with their
// options and the option whose label is the field's value marked selected,
// laid out on tabs as `model` does (LayOutFields); its Info section shows
// `macAddress`, the model's own when empty (shown as given: the caller
// passes a MAC address, no markup).
std::string RenderAdapterPage(const TSipuraValues& fields, TAdapterModel model = TAdapterModel::Phone,
                              std::string_view macAddress = {});

// What a page shows beyond its fields: the software version (the model's
// own when empty) and where each field stands. A field `Places` lacks
// stands after the field before it, captioned "Setting " and its name.
struct TPageLook {
    std::string Software;
    TPageLayout Places;
};
std::string RenderAdapterPage(const TSipuraValues& fields, TAdapterModel model, std::string_view macAddress,
                              const TPageLook& look);

// The product name and software version a model's page shows unless told
// another version.
std::string ModelProduct(TAdapterModel model);
std::string ModelSoftware(TAdapterModel model);

// The field each model's page of MakeAdapterFields() captions "Upgrade
// Enable" on its Provisioning tab (setting name Upgrade_Enable): a choice of
// "yes" and "no", "yes" at first.
inline constexpr std::string_view UpgradeEnableField = "33994";

// The router adapter's page of its network settings, at "/admin/advanced",
// its Status tab showing `macAddress` (the model's own when empty).
std::string RenderRouterPage(std::string_view macAddress = {});

// RenderAdapterPage(MakeAdapterFields(copies)).
std::string MakeAdapterPage(int copies = 1);
