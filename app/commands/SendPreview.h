// Before an entry is written to the adapter: the adapter's page is fetched
// and compared with the entry, and the user is asked with what the write
// would do beneath the question. An entry that shares too few settings with
// the adapter (one made from another model) is asked about with a warning
// whose default answer is No.
#pragma once

#include "compare/WriteCheck.h"
#include "platform/Platform.h"

#include <cstddef>
#include <optional>
#include <string>

class TCommandHost;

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
