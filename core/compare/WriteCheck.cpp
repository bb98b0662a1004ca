#include "compare/WriteCheck.h"

TWriteCheck CheckWrite(const TFieldComparison& readBack)
{
    TWriteCheck check;
    for (const TCompareRow& row : readBack.Rows) {
        if (row.Masked || row.LeftIndex == TCompareRow::NoIndex || row.RightIndex == TCompareRow::NoIndex)
            continue;
        ++check.Checked;
        if (row.State == TCompareState::Changed)
            check.DidNotTake.push_back(row);
    }
    return check;
}
