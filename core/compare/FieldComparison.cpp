/*
 * Builds a row-by-row comparison of two field lists. CompareFields first indexes the right list's
 * positions by name in a TNamePositions. It then walks the left list, and each left field claims
 * the next unclaimed right position of its name. Finally it appends a row for each right field
 * that no left field claimed. The counters in TFieldComparison are raised in step with the rows,
 * and LeftShareOnRight derives its share from LeftCount and OnlyLeft.
 */
#include "compare/FieldComparison.h"

#include <string_view>
#include <unordered_map>

double TFieldComparison::LeftShareOnRight() const
{
    if (LeftCount == 0)
        return 0.0;
    // LeftCount minus OnlyLeft is the number of left fields that found a partner: 10 left fields
    // with 2 only on the left give 8 / 10 = 0.8.
    return static_cast<double>(LeftCount - OnlyLeft) / static_cast<double>(LeftCount);
}

TNamePositions::TNamePositions(const TSipuraValues& values)
{
    ByName.reserve(values.Count());
    // operator[] creates the entry on a name's first sighting, so each name collects its positions
    // in ascending order. The keys are views into the list's own names.
    for (std::size_t i = 0; i < values.Count(); ++i)
        ByName[values[i].Name].Indexes.push_back(i);
}

std::size_t TNamePositions::Take(std::string_view name)
{
    auto found = ByName.find(name);
    if (found == ByName.end() || found->second.Taken >= found->second.Indexes.size())
        return TCompareRow::NoIndex;
    // Post-increment hands out the current position and moves on, so a name's third successful
    // Take gets its third position.
    return found->second.Indexes[found->second.Taken++];
}

TFieldComparison CompareFields(const TSipuraValues& left, const TSipuraValues& right, const TNameSet& masked)
{
    // Each left field takes the next position of its name on the right.
    TNamePositions onRight(right);

    TFieldComparison result;
    result.LeftCount = left.Count();
    result.Rows.reserve(left.Count() + right.Count() / 8);
    // Marks the right positions claimed by left fields, so the second loop can emit a row for each
    // one left over.
    std::vector<bool> matched(right.Count(), false);
    for (std::size_t i = 0; i < left.Count(); ++i) {
        const auto& field = left[i];
        auto& row = result.Rows.emplace_back();
        row.Name = field.Name;
        row.LeftIndex = i;
        row.Masked = masked.find(field.Name) != masked.end();
        row.RightIndex = onRight.Take(field.Name);
        if (row.RightIndex != TCompareRow::NoIndex) {
            matched[row.RightIndex] = true;
            // A masked name is never compared, so a masked pair stays Same whatever its values.
            if (!row.Masked && field.Value != right[row.RightIndex].Value) {
                row.State = TCompareState::Changed;
                ++result.Changed;
            }
        } else {
            row.State = TCompareState::OnlyLeft;
            ++result.OnlyLeft;
        }
        if (!row.Masked) {
            row.Left = field.Value;
            if (row.RightIndex != TCompareRow::NoIndex)
                row.Right = right[row.RightIndex].Value;
        }
    }
    // Right-only rows come after every left row, in the right list's order.
    for (std::size_t i = 0; i < right.Count(); ++i) {
        if (matched[i])
            continue;
        auto& row = result.Rows.emplace_back();
        row.Name = right[i].Name;
        row.RightIndex = i;
        row.State = TCompareState::OnlyRight;
        row.Masked = masked.find(row.Name) != masked.end();
        if (!row.Masked)
            row.Right = right[i].Value;
        ++result.OnlyRight;
    }
    return result;
}
