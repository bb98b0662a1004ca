// The check after a write: the adapter's page read back compared with what
// was written, so that a setting the adapter refused or ignores does not go
// unnoticed.
#pragma once

#include "compare/FieldComparison.h"

#include <cstddef>
#include <vector>

struct TWriteCheck {
    std::size_t Checked = 0;              // settings on both sides whose values could be compared
    std::vector<TCompareRow> DidNotTake;  // the adapter's value (left) is not the one written (right)
};

// What `readBack`, the comparison of the page read back (left) with the
// fields written (right), says of the write: masked settings and those on
// one side only are not checked.
TWriteCheck CheckWrite(const TFieldComparison& readBack);
