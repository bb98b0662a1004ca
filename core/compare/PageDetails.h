// What an administration page shows besides its fields' values: the caption
// of each field, which fields are passwords shown masked, and the adapter's
// own description: its Info section, product and software. Kept in memory
// with the fetched page only; entry files never hold any of it.
#pragma once

#include "compare/FieldComparison.h"
#include "config/Sipura.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TPageField {
    std::string Name;
    // The visible text of the table cell before the field's cell, without
    // its closing colon; the name where the page gives none.
    std::string Caption;
    // A password shown masked: an input of type password, or one whose value
    // is made only of asterisks.
    bool Masked = false;
    // The id of the tab the field stands on (the enclosing
    // <div class="tab-page" id="...">), and the title of its section there
    // (the visible text of the last <font class="labelft"> before it on that
    // tab); empty where there is none.
    std::string Tab;
    std::string Section;
};

struct TPageDetails {
    // One for each field ParsePage records from the same page, in its order.
    std::vector<TPageField> Fields;
    // The caption and value pairs of the page's Info section, in page order,
    // captions without their closing colon.
    std::vector<std::pair<std::string, std::string>> Info;
    // The text of the cell after the first label cell "Product Name" (or
    // "Software Version"), colon or not, wherever it stands on the page; the
    // software version else the text after a "Firmware Version:". Empty
    // where the page names none.
    std::string ProductName;
    std::string SoftwareVersion;
    // The same for the label cells "MAC Address" and "Serial Number".
    std::string MacAddress;
    std::string SerialNumber;

    // The value of the first Info pair with this caption (ASCII letter case
    // ignored); empty where there is none.
    std::string InfoValue(std::string_view caption) const;
    TNameSet MaskedNames() const;
};

// A value made only of asterisks: a password the page shows masked.
bool IsMaskedValue(std::string_view value);

// Reads the details of the page in `page.Data` with the page scanner; the
// scanner's position and attributes are used up, its field list is left
// alone. Never throws for a malformed page: what can't be read is left out.
TPageDetails ReadPageDetails(TSipura& page);
TPageDetails ReadPageDetails(std::string_view pageText);

// Gives each row the caption of the page field it stands for: the k-th row
// of a name takes the caption of that name's k-th field on the page. Rows
// whose field the page lacks keep an empty caption.
void AddCaptions(TFieldComparison& comparison, const TPageDetails& details);
