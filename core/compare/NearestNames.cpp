/*
 * Finds the names closest to a mistyped one by edit distance with ASCII case ignored. NearestNames
 * keeps a running best distance that starts one past the allowance. It collects every offered name
 * that ties that best and drops the collected names when a closer one turns up. NearestOf merges
 * several such results and keeps only the names at the least distance. OneOf joins names into a
 * readable list for a message.
 */
#include "compare/NearestNames.h"

#include <algorithm>

namespace {

char Lower(char c)
{
    // Only ASCII capitals are folded; every other byte is compared as it is.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // One row of the distance table at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's value at j - 1 before it is overwritten; it is the
        // cost of a substitution or match.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three costs are a deletion (above), an insertion (left) and a substitution:
            // "Port" against "port" gives 0, against "Pert" 1.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

TNearNames NearestNames(std::string_view name, const std::vector<std::string_view>& offered)
{
    // The allowance is a third of the name's length rounded down, never below 2: a 5-byte name
    // allows 2 edits and a 12-byte name allows 4.
    const std::size_t farthest = std::max<std::size_t>(2, name.size() / 3);
    TNearNames near;
    near.Distance = farthest + 1;
    for (std::string_view candidate : offered) {
        // Names whose lengths differ by more than the distance allowed can't be near.
        const std::size_t gap = candidate.size() > name.size() ? candidate.size() - name.size()
                                                                : name.size() - candidate.size();
        // A length gap is a lower bound on the edit distance, and near.Distance shrinks as closer
        // names turn up, so this skips most candidates cheaply.
        if (gap > near.Distance)
            continue;
        const std::size_t distance = EditDistance(name, candidate);
        if (distance > near.Distance)
            continue;
        if (distance < near.Distance) {
            near.Distance = distance;
            near.Names.clear();
        }
        near.Names.emplace_back(candidate);
    }
    // Nothing near enough gives Distance 0, the value the header promises for an empty result.
    if (near.Names.empty())
        near.Distance = 0;
    std::sort(near.Names.begin(), near.Names.end());
    // Duplicates in offered are removed after sorting.
    near.Names.erase(std::unique(near.Names.begin(), near.Names.end()), near.Names.end());
    return near;
}

TNearNames NearestOf(const std::vector<const TNearNames*>& sets, std::size_t most)
{
    TNearNames nearest;
    bool any = false;
    for (const TNearNames* set : sets) {
        // Empty sets are skipped, so their Distance of 0 never wins.
        if (set->Names.empty())
            continue;
        if (!any || set->Distance < nearest.Distance) {
            nearest.Distance = set->Distance;
            nearest.Names.clear();
            any = true;
        }
        if (set->Distance == nearest.Distance)
            nearest.Names.insert(nearest.Names.end(), set->Names.begin(), set->Names.end());
    }
    std::sort(nearest.Names.begin(), nearest.Names.end());
    nearest.Names.erase(std::unique(nearest.Names.begin(), nearest.Names.end()), nearest.Names.end());
    // Truncation comes after sorting, so the alphabetically first names are kept.
    if (nearest.Names.size() > most)
        nearest.Names.resize(most);
    return nearest;
}

std::string OneOf(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}
