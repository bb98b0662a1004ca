// The field list and its lookups.
#include "config/Sipura.h"

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = UpperAscii(c);
    return result;
}

bool SameText(std::string_view a, std::string_view b)
{
    // Folding maps each byte to exactly one byte, so texts of different lengths can never match
    // and the compare can go position by position.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

void TSipuraEnum::Add(std::string label, std::string value)
{
    Items.push_back({std::move(label), std::move(value)});
}

// Exact pass first: with options "ON"->"1" and "On"->"2", ValueOf("On") gives "2", though the
// case-blind pass alone would stop at "ON" and give "1".
std::string TSipuraEnum::ValueOf(std::string_view label) const
{
    for (const auto& option : Items)
        if (option.Label == label)
            return option.Value;
    for (const auto& option : Items)
        if (SameText(option.Label, label))
            return option.Value;
    return {};
}

TSipuraProperty& TSipuraValues::Add(std::string name)
{
    auto& record = Items.emplace_back();
    record.Name = std::move(name);
    return record;
}

TSipuraProperty* TSipura::FindProperty(std::string_view name)
{
    // A linear scan in field order, so when names repeat, the earliest record is the one returned.
    for (auto& record : Values)
        if (SameText(record.Name, name))
            return &record;
    return nullptr;
}
