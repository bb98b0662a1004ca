// Setting by setting comparison of two field lists, say an entry and the
// adapter's present configuration.
//
// Fields are matched by name, byte for byte: the adapter takes names exactly
// as its page writes them. A name listed several times is matched in order,
// the k-th on the left with the k-th on the right. A choice field compares
// by its selected label, which is its Value. A masked field (a password the
// page shows masked) is never compared and its values are never carried.
#pragma once

#include "config/Sipura.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using TNameSet = std::set<std::string, std::less<>>;

enum class TCompareState { Same, Changed, OnlyLeft, OnlyRight };

struct TCompareRow {
    static constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);

    std::string Name;
    std::string Caption;  // empty until captions are added
    std::string Left;     // empty where the left list lacks the field or it is masked
    std::string Right;    // likewise for the right list
    TCompareState State = TCompareState::Same;
    bool Masked = false;  // a masked field on both sides counts as Same
    std::size_t LeftIndex = NoIndex;   // position in the left list
    std::size_t RightIndex = NoIndex;  // position in the right list
};

struct TFieldComparison {
    // The left list's fields in its order, then the fields only the right
    // list has, in the right list's order.
    std::vector<TCompareRow> Rows;
    std::size_t Changed = 0;    // on both sides with different values
    std::size_t OnlyLeft = 0;   // left fields whose name the right list lacks
    std::size_t OnlyRight = 0;  // right fields whose name the left list lacks
    std::size_t LeftCount = 0;

    // The share (0 to 1) of the left list's fields found on the right; an
    // empty left list shares nothing with any list and gives 0.
    double LeftShareOnRight() const;
};

// The positions of each name in a field list, handed out in order: the k-th
// field of a name elsewhere matches the k-th field of that name here.
class TNamePositions {
public:
    explicit TNamePositions(const TSipuraValues& values);
    // The next position of `name` not yet taken; TCompareRow::NoIndex when
    // there is none. The list must outlive the object.
    std::size_t Take(std::string_view name);

private:
    struct TPositions {
        std::vector<std::size_t> Indexes;
        std::size_t Taken = 0;
    };
    std::unordered_map<std::string_view, TPositions> ByName;
};

TFieldComparison CompareFields(const TSipuraValues& left, const TSipuraValues& right,
                               const TNameSet& masked = {});
