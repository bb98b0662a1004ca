// Advanced administration pages of the adapter's shape, made by the project
// itself: a style sheet and script before the body, then one large form: an
// Info section with the product name, software version, serial number and
// MAC address, numbered inputs
// and selects laid out in table rows with a caption in the cell before each,
// password fields of type password, and the submit and reset buttons at the
// end.
#pragma once

#include "config/Sipura.h"

#include <string>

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

// The page that shows `fields`: inputs with their values, selects with their
// options and the option whose label is the field's value marked selected,
// laid out as `model` does.
std::string RenderAdapterPage(const TSipuraValues& fields, TAdapterModel model = TAdapterModel::Phone);

// The router adapter's page of its network settings, at "/admin/advanced".
std::string RenderRouterPage();

// RenderAdapterPage(MakeAdapterFields(copies)).
std::string MakeAdapterPage(int copies = 1);
