// The scanner for the adapter's advanced administration page: a small,
// forgiving tag reader that knows tags, double-quoted attribute values and
// the text of an option, nothing more. It never reads outside Data.
#include "config/Sipura.h"

#include <charconv>
#include <cstring>

namespace {

// The tag text without its first and last character (normally "<" and ">").
std::string_view TagInner(std::string_view tag)
{
    // Also covers the empty view that NextTagView returns at the end of Data.
    if (tag.size() < 2)
        return {};
    // The last character is taken to be ">". For a tag cut off at the end of Data, its last real
    // character is dropped instead.
    return tag.substr(1, tag.size() - 2);
}

std::string_view TagNameView(std::string_view tag)
{
    auto inner = TagInner(tag);
    // The name ends at the first space only. In "<INPUT\tType=x>" the whole inner text
    // "INPUT\tType=x" is the name, which matches neither INPUT nor SELECT.
    return inner.substr(0, inner.find(' '));
}

// An optional sign and decimal digits within the signed 32-bit range.
std::int32_t ToInteger(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a "-" but not a "+", so one "+" directly before a digit is skipped: "+12"
    // gives 12. "+" alone and "+-1" keep it and throw.
    if (first != last && *first == '+' && last - first > 1 && first[1] >= '0' && first[1] <= '9')
        ++first;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // Rejects empty text, trailing characters such as "12px", and values outside the int32_t
    // range, which from_chars reports as result_out_of_range.
    if (error != std::errc() || end != last)
        throw std::runtime_error("'" + text + "' is not a valid integer value");
    return value;
}

} // namespace

std::string_view TSipura::NextTagView()
{
    const std::size_t size = Data.size();
    if (AtEnd())
        return {};
    const char* base = Data.data();
    // Pos counts from 1, so Pos - 1 is the index; AtEnd returning false guarantees it is below
    // size.
    const void* found = std::memchr(base + (Pos - 1), '<', size - (Pos - 1));
    if (!found) {
        // Text after the last tag is skipped; Pos at size + 1 makes AtEnd true.
        Pos = size + 1;
        return {};
    }
    std::size_t start = static_cast<const char*>(found) - base;
    std::size_t i = start;
    bool inQuotes = false;
    // Double quotes switch off the ">" test, so <INPUT Value="a>b"> is read whole. An unmatched
    // quote runs the tag to the end of Data.
    while (i < size) {
        char c = base[i];
        if (c == '>' && !inQuotes)
            break;
        if (c == '"')
            inQuotes = !inQuotes;
        ++i;
    }
    std::size_t end = i < size ? i + 1 : size;  // include the ">" when there is one
    // Pos, counted from 1, points just past the ">". For "<OPTION>" at index 0, end is 8 and Pos
    // is 9.
    Pos = end + 1;
    return std::string_view(Data).substr(start, end - start);
}

std::string_view TSipura::ReadTextView()
{
    const std::size_t size = Data.size();
    if (AtEnd())
        return {};
    // Reads up to, not including, the next "<". With Data "<OPTION>Off</OPTION>" and Pos 9, start
    // is 8, the text is "Off", and Pos becomes 12, the "<" at index 11, where NextTagView picks up
    // the closing tag.
    std::size_t start = Pos - 1;
    const void* found = std::memchr(Data.data() + start, '<', size - start);
    std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - Data.data()) : size;
    Pos = end + 1;
    return std::string_view(Data).substr(start, end - start);
}

std::string TSipura::NextTag()
{
    return std::string(NextTagView());
}

std::string TSipura::ReadText()
{
    return std::string(ReadTextView());
}

std::string TSipura::TagName(std::string_view tag)
{
    return UpperAscii(TagNameView(tag));
}

std::string TSipura::TagAttributes(std::string_view tag)
{
    auto inner = TagInner(tag);
    auto space = inner.find(' ');
    return space == std::string_view::npos ? std::string() : std::string(inner.substr(space + 1));
}

bool TSipura::IsBodyTag(std::string_view tag)
{
    constexpr std::string_view Name = "<BODY";
    // Requiring more than five characters makes tag[5] exist for the check after the name.
    if (tag.size() <= Name.size() || !SameText(tag.substr(0, Name.size()), Name))
        return false;
    const char after = tag[Name.size()];
    return after == '>' || after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '\f';
}

void TSipura::SplitAttributes(std::string_view text)
{
    Attributes.clear();
    while (!text.empty()) {
        // Only spaces separate tokens; a tab stays inside a token, and spaces inside a
        // double-quoted value stay in it.
        auto first = text.find_first_not_of(' ');
        text.remove_prefix(first == std::string_view::npos ? text.size() : first);
        std::size_t length = 0;
        bool inQuotes = false;
        while (length < text.size() && (inQuotes || text[length] != ' ')) {
            if (text[length] == '"')
                inQuotes = !inQuotes;
            ++length;
        }
        Attributes.emplace_back(text.substr(0, length));
        // min keeps the cut inside the view when the token ran to the end of the text.
        text.remove_prefix(std::min(length + 1, text.size()));
    }
}

std::string TSipura::GetAttribute(std::string_view name) const
{
    for (const auto& token : Attributes) {
        auto equals = token.find('=');
        if (equals == std::string::npos || !SameText(std::string_view(token).substr(0, equals), name))
            continue;
        std::string_view value = std::string_view(token).substr(equals + 1);
        // The first and last characters are dropped on the assumption that the value closes with a
        // quote; Value="" and a lone quote both give the empty string.
        if (!value.empty() && value.front() == '"')
            value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string_view();
        return std::string(value);
    }
    return {};
}

bool TSipura::HasAttribute(std::string_view name) const
{
    for (const auto& token : Attributes) {
        std::string_view view = token;
        // find giving npos makes the name part the whole token, so both "Selected" and
        // "Selected=..." count.
        if (SameText(view.substr(0, view.find('=')), name) || SameText(view, name))
            return true;
    }
    return false;
}

void TSipura::ParsePage()
{
    Values.Clear();
    Pos = 1;
    // Everything before the BODY tag, the head included, is skipped; a page without one gives no
    // fields, since this loop runs to the end.
    while (!AtEnd())
        if (IsBodyTag(NextTagView()))
            break;
    while (!AtEnd()) {
        auto tag = NextTagView();
        auto name = TagNameView(tag);
        // Only inputs and selects look at their attributes.
        if (SameText(name, "INPUT")) {
            SplitAttributes(TagAttributes(tag));
            ParseInput();
        } else if (SameText(name, "SELECT")) {
            SplitAttributes(TagAttributes(tag));
            ParseSelect();
        }
    }
}

void TSipura::ParseInput()
{
    auto type = GetAttribute("Type");
    // Submit and Reset inputs are kept out of the field list, and so out of the upload body; every
    // other input, hidden ones included, is added.
    if (SameText(type, "Submit") || SameText(type, "Reset"))
        return;
    // Added even without a Name attribute, with an empty name. Size stays 0 when absent; a Size
    // that ToInteger rejects throws after the record is already in the list.
    auto& record = Values.Add(GetAttribute("Name"));
    auto size = GetAttribute("Size");
    if (!size.empty())
        record.Size = ToInteger(size);
    record.Value = GetAttribute("Value");
}

void TSipura::ParseSelect()
{
    auto& record = Values.Add(GetAttribute("Name"));
    record.Options.emplace();
    // A page that ends inside the select closes it: the field is kept with
    // the options read so far.
    while (!AtEnd()) {
        auto tag = NextTagView();
        auto name = TagNameView(tag);
        if (SameText(name, "/SELECT"))
            return;
        if (!SameText(name, "OPTION"))
            continue;
        SplitAttributes(TagAttributes(tag));
        // The raw text between the tags is the label, untrimmed and undecoded; ValueOf later
        // matches against it.
        std::string label(ReadTextView());
        record.Options->Add(label, GetAttribute("Value"));
        // The text must be followed directly by the closing tag: "<OPTION>Off<B>" throws.
        if (!SameText(TagNameView(NextTagView()), "/OPTION"))
            throw std::runtime_error("Missing /OPTION tag");
        // Attributes still hold the OPTION tag's tokens, because reading the text and the closing
        // tag splits nothing. When several options are marked, the last one wins; when none is,
        // Value stays empty.
        if (HasAttribute("Selected"))
            record.Value = std::move(label);
    }
}
