// Before an entry is written to the adapter: the adapter's page is fetched
// and compared with the entry, and the user is asked with what the write
// would do beneath the question. An entry that shares too few settings with
// the adapter (one made from another model) is asked about with a warning
// whose default answer is No.
#pragma once

#include "compare/FieldComparison.h"
#include "compare/PageDetails.h"
#include "platform/Platform.h"

#include <cstddef>
#include <optional>
#include <string>

class TCommandHost;

struct TSendPreview {
    TFieldComparison Comparison;  // the adapter now (left) and the entry (right), with the page's captions
    TPageDetails Details;
    std::size_t EntryFields = 0;
    std::size_t AdapterFields = 0;
    std::size_t Shared = 0;  // the entry's fields the adapter has
    bool OtherModel = false;
};

// Under this share of the entry's settings on the adapter, the entry is taken
// to be for another model.
constexpr double SameModelShare = 0.9;

// The preview of writing `entry` to the adapter that gave `page`.
TSendPreview PreviewSend(const std::string& page, const TSipuraValues& entry);

// The lines shown beneath the question.
std::string PreviewText(const TSendPreview& preview);

// Shows the adapter (left) and the entry `name` (right) side by side, only
// the differences at first.
void ShowAdapterAndEntry(TCommandHost& host, const std::string& name, const TFieldComparison& comparison);

// Fetches the adapter's page and asks whether the entry `name` (its file
// `file`) is to be written. When the page can't be had, the plain question
// is asked; a fetch the user cancelled ends with TAnswer::None unasked.
// With `byName`, the warning of another model offers a third answer, "Write
// by Setting Name": the entry's settings are matched with the adapter's by
// setting name (through the page kept with the entry), the match is shown
// and asked about again, and on Yes `byName` receives the adapter's fields
// with the entry's values, the configuration to write instead of the entry.
TAnswer ConfirmSend(TCommandHost& host, const std::string& name, const std::string& file,
                    std::optional<TSipuraValues>* byName = nullptr);
