// Where each field of a simulated page stands: on which tab, in which
// section, under which caption, as the model's own page lays out its
// settings ("Proxy" and "Line Enable" on tab "Line 1", "Profile Rule" and
// "Upgrade Enable" on tab "Provisioning", "SIP T1" on tab "SIP"), so that
// the setting names made from the page are the model's own.
#pragma once

#include "config/Sipura.h"

#include <string>
#include <string_view>
#include <unordered_map>

enum class TAdapterModel { Phone, TwoPort, Router };

struct TFieldPlace {
    std::string Tab;      // the tab's id
    std::string Section;  // the section title on that tab
    std::string Caption;
};

// By field name.
using TPageLayout = std::unordered_map<std::string, TFieldPlace>;

// Lays `fields` out in their order as `model` lays out its settings: the
// model's tabs one after the other, each taking fields until each of its
// captions has a field of its kind (a choice of "yes" and "no", another
// choice, a password field "P…", a text input). A field of a kind its tab
// has no caption left for is captioned "Setting N", N its place among
// `fields`. Fields beyond the model's last tab go to further line tabs
// ("Line 3", "Line 4", … after the two-port adapter's two lines), so that
// every setting name of the page stays its own.
TPageLayout LayOutFields(const TSipuraValues& fields, TAdapterModel model);

// Password fields are named "P" and a number; the page shows them masked.
bool IsPasswordFieldName(std::string_view name);
