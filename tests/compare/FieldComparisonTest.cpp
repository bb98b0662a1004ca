// Comparing two field lists: matching by name and in order, what counts as a
// change, masked passwords and the share of shared names.
#include "compare/FieldComparison.h"

#include <gtest/gtest.h>

namespace {

// "name=value" for a plain field, "name=value|label,label" for a choice
// field whose value is one of its labels.
TSipuraValues Fields(std::initializer_list<std::string> descriptions)
{
    // Splits at the first "=" and the first "|": the value lies between them and the labels follow
    // the bar. Each label's option value is its index, so "3=5 sec|0 sec,5 sec" gives value "5
    // sec" with options "0 sec"->"0" and "5 sec"->"1".
    TSipuraValues fields;
    for (const std::string& description : descriptions) {
        auto equals = description.find('=');
        auto bar = description.find('|');
        auto& field = fields.Add(description.substr(0, equals));
        field.Value = description.substr(equals + 1, bar == std::string::npos ? std::string::npos : bar - equals - 1);
        if (bar == std::string::npos)
            continue;
        field.Options.emplace();
        std::string labels = description.substr(bar + 1);
        // The "<=" makes the text after the last comma a label too, even when it is empty, so "x|"
        // still gets one empty label.
        for (std::size_t start = 0, i = 0; start <= labels.size(); start = i + 1) {
            i = labels.find(',', start);
            if (i == std::string::npos)
                i = labels.size();
            field.Options->Add(labels.substr(start, i - start), std::to_string(field.Options->Count()));
        }
    }
    return fields;
}

const char* StateName(TCompareState state)
{
    switch (state) {
    case TCompareState::Same: return "same";
    case TCompareState::Changed: return "changed";
    case TCompareState::OnlyLeft: return "left";
    case TCompareState::OnlyRight: return "right";
    }
    // Reached only for a value outside the four states.
    return "?";
}

// A row as "name state left right", with "masked" after a masked row.
std::vector<std::string> Describe(const TFieldComparison& comparison)
{
    // An empty value leaves two spaces in a row, as in "2 same  " for two empty values.
    std::vector<std::string> rows;
    for (const auto& row : comparison.Rows)
        rows.push_back(row.Name + " " + StateName(row.State) + " " + row.Left + " " + row.Right
                       + (row.Masked ? " masked" : ""));
    return rows;
}

// Rows follow the left list, then right-only fields in right order. The k-th copy of a name on the
// left meets the k-th copy on the right, so the second "7" pair gives "7 changed b B" and the
// third left "7" has no partner. Choices compare by selected label, not by option values or option
// order. Masked rows carry no values and count as same when both sides have them.
TEST(FieldComparison, Cases)
{
    struct Case {
        const char* What;
        TSipuraValues Left, Right;
        TNameSet Masked;
        std::vector<std::string> Rows;
        std::size_t Changed, OnlyLeft, OnlyRight;
    } cases[] = {
        {"same", Fields({"1=a", "2=", "3=x y"}), Fields({"1=a", "2=", "3=x y"}), {},
         {"1 same a a", "2 same  ", "3 same x y x y"}, 0, 0, 0},
        {"changed, bytes exact", Fields({"1=a", "2=A", "3=\xE9"}), Fields({"1=b", "2=a", "3=\xC9"}), {},
         {"1 changed a b", "2 changed A a", "3 changed \xE9 \xC9"}, 3, 0, 0},
        {"only on one side, right-only rows last", Fields({"1=a", "2=b"}), Fields({"3=c", "2=b", "4="}), {},
         {"1 left a ", "2 same b b", "3 right  c", "4 right  "}, 0, 1, 2},
        {"names exact, not case folded", Fields({"Line=1"}), Fields({"LINE=1"}), {},
         {"Line left 1 ", "LINE right  1"}, 0, 1, 1},
        {"duplicates k-th with k-th", Fields({"7=a", "8=x", "7=b", "7=c"}), Fields({"7=a", "7=B", "8=x"}), {},
         {"7 same a a", "8 same x x", "7 changed b B", "7 left c "}, 1, 1, 0},
        {"more duplicates on the right", Fields({"7=a"}), Fields({"7=a", "7=b"}), {},
         {"7 same a a", "7 right  b"}, 0, 0, 1},
        {"choices by their selected label", Fields({"1=yes|yes,no", "2=no|yes,no", "3=5 sec|0 sec,5 sec"}),
         Fields({"1=yes|no,yes", "2=yes|yes,no", "3=5 sec"}), {},
         {"1 same yes yes", "2 changed no yes", "3 same 5 sec 5 sec"}, 1, 0, 0},
        {"masked never compared nor carried", Fields({"P1=secret", "P2=x", "3=a"}), Fields({"P1=*****", "P3=y", "3=a"}),
         {"P1", "P2", "P3"}, {"P1 same   masked", "P2 left   masked", "3 same a a", "P3 right   masked"}, 0, 1, 1},
        {"empty lists", Fields({}), Fields({}), {}, {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto comparison = CompareFields(c.Left, c.Right, c.Masked);
        EXPECT_EQ(Describe(comparison), c.Rows) << c.What;
        EXPECT_EQ(comparison.Changed, c.Changed) << c.What;
        EXPECT_EQ(comparison.OnlyLeft, c.OnlyLeft) << c.What;
        EXPECT_EQ(comparison.OnlyRight, c.OnlyRight) << c.What;
        // LeftCount is the size of the whole left list.
        EXPECT_EQ(comparison.LeftCount, c.Left.Count()) << c.What;
        // On each side a row's index is either NoIndex or the position of a field with the row's
        // name.
        for (const auto& row : comparison.Rows) {
            if (row.LeftIndex != TCompareRow::NoIndex) {
                EXPECT_EQ(c.Left[row.LeftIndex].Name, row.Name) << c.What;
            }
            if (row.RightIndex != TCompareRow::NoIndex) {
                EXPECT_EQ(c.Right[row.RightIndex].Name, row.Name) << c.What;
            }
        }
    }
}

TEST(FieldComparison, ShareOfLeftNamesOnTheRight)
{
    TSipuraValues left, right;
    for (int i = 0; i < 10; ++i) {
        left.Add(std::to_string(i));
        if (i != 3)
            right.Add(std::to_string(i));
    }
    right.Add("extra");
    // Nine of the ten left names are on the right, with "3" missing and "extra" not counted: 0.9.
    EXPECT_DOUBLE_EQ(CompareFields(left, right).LeftShareOnRight(), 0.9);
    EXPECT_DOUBLE_EQ(CompareFields(right, right).LeftShareOnRight(), 1.0);
    // Nothing on the right matches, so the share is 0.
    EXPECT_DOUBLE_EQ(CompareFields(left, TSipuraValues()).LeftShareOnRight(), 0.0);
    // An empty entry is no configuration of this adapter.
    EXPECT_DOUBLE_EQ(CompareFields(TSipuraValues(), right).LeftShareOnRight(), 0.0);
    // A second copy of a name counts only where the right has a second one.
    left.Add("0");
    // Left now has eleven fields while right has one "0", so the second left "0" goes unmatched
    // along with "3": 9 of 11.
    EXPECT_DOUBLE_EQ(CompareFields(left, right).LeftShareOnRight(), 9.0 / 11.0);
}

} // namespace
