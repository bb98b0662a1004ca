/*
 * Builds a setting name for each field from its caption, tab and section, then uses those names to
 * pair the fields of an entry with those of an adapter, whose field numbers may differ.
 * NameSettings names the page fields and records each later holder of a name already used.
 * FieldsOnPage ties each page field to a configuration field. TFieldsByName joins the two into a
 * lookup that drops unresolved fields and repeated names. MatchByName builds one lookup per side
 * and sorts every name into matched, left out, not unique or one side only; WriteByName and
 * ByNameComparison turn that match into adapter values or rows to show.
 */
#include "compare/SettingNames.h"

#include <algorithm>

#include <unordered_map>
#include <unordered_set>

namespace {

// Only ASCII letters, digits, '-' and '_' pass, so each byte of a multi-byte UTF-8 character
// becomes its own '_' in SettingName.
bool IsNameByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The number N of a text "PREFIX N" (one space, digits only); empty when
// the text is not of that shape.
std::string_view NumberAfter(std::string_view text, std::string_view prefix)
{
    // The text must be longer than the prefix, so "Ext " alone gives empty. "Ext 12" gives "12",
    // while "Ext 1a" gives empty because of the letter.
    if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix)
        return {};
    const std::string_view number = text.substr(prefix.size());
    for (char c : number)
        if (c < '0' || c > '9')
            return {};
    return number;
}

// The number a field's tab or section adds to its name; empty where none.
std::string_view Suffix(std::string_view tab, std::string_view section)
{
    for (std::string_view prefix : {"Ext ", "Line ", "User "})
        if (auto number = NumberAfter(tab, prefix); !number.empty())
            return number;
    return NumberAfter(section, "Line Key ");
}

} // namespace

std::string SettingName(std::string_view caption, std::string_view tab, std::string_view section)
{
    std::string name(caption);
    for (char& c : name)
        if (!IsNameByte(c))
            c = '_';
    if (auto number = Suffix(tab, section); !number.empty()) {
        name += '_';
        name += number;
        name += '_';
    }
    return name;
}

bool IsXmlElementName(std::string_view name)
{
    if (name.empty())
        return false;
    // Only the first byte is tested, so a name such as "a b" passes.
    const char first = name.front();
    return !(first >= '0' && first <= '9') && first != '-' && first != '.';
}

TSettingNames NameSettings(const TPageDetails& details)
{
    TSettingNames result;
    result.Names.reserve(details.Fields.size());
    std::unordered_map<std::string, std::size_t> taken;
    taken.reserve(details.Fields.size());
    for (std::size_t i = 0; i < details.Fields.size(); ++i) {
        const auto& field = details.Fields[i];
        std::string name = SettingName(field.Caption, field.Tab, field.Section);
        // emplace keeps the first holder's index. If fields 2 and 7 are both SIP_T1, field 7 fails
        // to insert and is recorded as {7, 2, "SIP_T1"}.
        auto [at, fresh] = taken.emplace(name, i);
        if (fresh) {
            result.Names.push_back(std::move(name));
        } else {
            result.Repeated.push_back({i, at->second, std::move(name)});
            // The empty placeholder keeps Names aligned index for index with details.Fields, which
            // TFieldsByName relies on when it reads fields[i] and page.Fields[i].
            result.Names.emplace_back();
        }
    }
    return result;
}

std::vector<std::size_t> FieldsOnPage(const TPageDetails& details, const TSipuraValues& values)
{
    TNamePositions positions(values);
    std::vector<std::size_t> fields;
    fields.reserve(details.Fields.size());
    for (const auto& field : details.Fields)
        fields.push_back(positions.Take(field.Name));
    return fields;
}

TFieldsByName::TFieldsByName(const TPageDetails& page, const TSipuraValues& values)
{
    TSettingNames names = NameSettings(page);
    const auto fields = FieldsOnPage(page, values);
    // A name held by three fields appears twice here, once for each later holder.
    for (auto& twice : names.Repeated)
        RepeatedNames.push_back(std::move(twice.Name));
    Named.reserve(names.Names.size());
    // Empty names are the later holders of a repeated name. IsRepeated also drops the first
    // holder, which NameSettings left named.
    for (std::size_t i = 0; i < names.Names.size(); ++i)
        if (!names.Names[i].empty() && fields[i] != NoField && !IsRepeated(names.Names[i]))
            Named.push_back({std::move(names.Names[i]), fields[i], page.Fields[i].Masked});
    // Filled once Named no longer moves: the keys view its names.
    Index.reserve(Named.size());
    for (std::size_t i = 0; i < Named.size(); ++i)
        Index.emplace(Named[i].Name, i);
}

bool TFieldsByName::IsRepeated(std::string_view name) const
{
    return std::find(RepeatedNames.begin(), RepeatedNames.end(), name) != RepeatedNames.end();
}

const TFieldsByName::TNamed* TFieldsByName::Find(std::string_view name) const
{
    auto found = Index.find(name);
    return found == Index.end() ? nullptr : &Named[found->second];
}

const TSipuraOption* OptionLabelled(const TSipuraEnum& options, std::string_view label)
{
    // An exact label returns at once, even after a case-only match was seen. With labels "on" then
    // "On" and label "On", the second item is returned.
    const TSipuraOption* option = nullptr;
    for (const auto& item : options.Items) {
        if (item.Label == label)
            return &item;
        if (!option && SameText(item.Label, label))
            option = &item;
    }
    return option;
}

TByNameMatch MatchByName(const TSipuraValues& entry, const TPageDetails& entryPage, const TSipuraValues& adapter,
                         const TPageDetails& adapterPage)
{
    const TFieldsByName onEntry(entryPage, entry), onAdapter(adapterPage, adapter);
    // This marks the adapter fields an entry setting reached by name. The last loop lists the
    // adapter's named fields left unmarked as OnlyAdapter.
    std::vector<bool> taken(adapter.Count(), false);

    // A name repeated on either page names no one field: every field of
    // that name is left out, on both sides.
    TByNameMatch match;
    // The views point into RepeatedNames of onEntry and onAdapter, which outlive the set. A name
    // repeated on both pages enters NotUnique once.
    std::unordered_set<std::string_view> repeated;
    for (const auto* named : {&onEntry, &onAdapter})
        for (const auto& name : named->Repeated())
            if (repeated.insert(name).second)
                match.NotUnique.push_back(name);

    for (const auto& setting : onEntry.InPageOrder()) {
        if (repeated.count(setting.Name) > 0)
            continue;
        const auto* found = onAdapter.Find(setting.Name);
        if (!found) {
            match.OnlyEntry.push_back(setting.Name);
            continue;
        }
        // The field is marked before the masked and option checks, so a name left out here is not
        // also reported as OnlyAdapter.
        taken[found->Field] = true;
        const TSipuraProperty& from = entry[setting.Field];
        const TSipuraProperty& to = adapter[found->Field];
        // Masking is judged by the entry's value or the entry's page only. The adapter's page is
        // not consulted here.
        if (IsMaskedValue(from.Value) || setting.Masked) {
            match.LeftOut.push_back(setting.Name);
            continue;
        }
        std::string value = from.Value;
        // The entry's stored value is looked up as a label among the adapter's choices. When only
        // the entry's field is a choice, the result of its ValueOf is written instead.
        if (to.Options) {
            // The adapter's label for the entry's, letter case ignored.
            const TSipuraOption* option = OptionLabelled(*to.Options, value);
            if (!option) {
                match.LeftOut.push_back(setting.Name);
                continue;
            }
            value = option->Label;
        } else if (from.Options) {
            value = from.Options->ValueOf(from.Value);
        }
        match.Matched.push_back({setting.Name, setting.Field, found->Field, std::move(value)});
    }
    for (const auto& setting : onAdapter.InPageOrder())
        if (!taken[setting.Field] && repeated.count(setting.Name) == 0)
            match.OnlyAdapter.push_back(setting.Name);
    return match;
}

TSipuraValues WriteByName(const TByNameMatch& match, const TSipuraValues& adapter)
{
    // Fields the match doesn't touch keep the adapter's current values in the copy.
    TSipuraValues written = adapter;
    for (const auto& setting : match.Matched)
        written[setting.Adapter].Value = setting.Value;
    return written;
}

TFieldComparison ByNameComparison(const TByNameMatch& match, const TSipuraValues& adapter)
{
    TFieldComparison comparison;
    comparison.LeftCount = adapter.Count();
    // The caption repeats the setting name, since the name is made from a caption and stands for
    // fields on both pages.
    auto add = [&](const std::string& name, TCompareState state) -> TCompareRow& {
        auto& row = comparison.Rows.emplace_back();
        row.Name = name;
        row.Caption = name;
        row.State = state;
        return row;
    };
    for (const auto& setting : match.Matched) {
        const std::string& now = adapter[setting.Adapter].Value;
        // The new value is compared byte for byte with what the adapter holds now, and each
        // Changed row adds one to comparison.Changed.
        auto& row = add(setting.Name, now == setting.Value ? TCompareState::Same : TCompareState::Changed);
        row.Left = now;
        row.Right = setting.Value;
        // Both sides have the setting: a view shows both values.
        row.LeftIndex = setting.Adapter;
        row.RightIndex = setting.Entry;
        comparison.Changed += row.State == TCompareState::Changed;
    }
    // Left-out and not-unique rows get no indices and count as Same. They add nothing to Changed,
    // OnlyLeft or OnlyRight, and CheckWrite skips them.
    for (const auto& name : match.LeftOut)
        add(name, TCompareState::Same).Masked = true;
    for (const auto& name : match.NotUnique)
        add(name, TCompareState::Same).Caption = name + ": " + NotUniqueReason;
    for (const auto& name : match.OnlyEntry)
        add(name, TCompareState::OnlyRight);
    for (const auto& name : match.OnlyAdapter)
        add(name, TCompareState::OnlyLeft);
    comparison.OnlyRight = match.OnlyEntry.size();
    comparison.OnlyLeft = match.OnlyAdapter.size();
    return comparison;
}
