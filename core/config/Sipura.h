// The configuration model of one adapter configuration: the field list, the
// value escaping shared by entry files and the upload body, the entry file
// format and the scanner for the adapter's advanced administration page.
//
// Everything here works on 8-bit strings; bytes 0x80-0xFF pass through as
// they are. Errors are thrown as std::runtime_error carrying the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Letter case folding of the ASCII letters only; every other byte stays as
// it is. Names and labels are bytes in an unknown code page.
char UpperAscii(char c);
std::string UpperAscii(std::string_view text);
bool SameText(std::string_view a, std::string_view b);

// An entry called N is the file N + EntryExtension in the working directory.
inline constexpr std::string_view EntryExtension = ".Sipura";

// One option of a choice field: its visible label and the value the form
// submits for it.
struct TSipuraOption {
    std::string Label;
    std::string Value;
};

// The options of one choice field, in page order.
class TSipuraEnum {
public:
    std::vector<TSipuraOption> Items;

    void Add(std::string label, std::string value);
    std::size_t Count() const { return Items.size(); }
    bool Empty() const { return Items.empty(); }

    // Option value for a label: an option whose label is equal byte for byte
    // wins; otherwise the first whose label is equal ignoring ASCII letter
    // case; the empty string when none matches.
    std::string ValueOf(std::string_view label) const;
};

// One form field.
struct TSipuraProperty {
    std::int32_t Size = 0;
    std::string Value;                   // for a choice field: the selected label
    std::string Name;
    std::optional<TSipuraEnum> Options;  // present only for a choice field
};

// The field list: ordered, unsorted, duplicate names allowed.
class TSipuraValues {
public:
    TSipuraProperty& Add(std::string name);
    void Clear() { Items.clear(); }
    std::size_t Count() const { return Items.size(); }
    TSipuraProperty& operator[](std::size_t i) { return Items[i]; }
    const TSipuraProperty& operator[](std::size_t i) const { return Items[i]; }
    auto begin() { return Items.begin(); }
    auto end() { return Items.end(); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    std::vector<TSipuraProperty> Items;
};

std::string EncodeValue(std::string_view text);
std::string DecodeValue(std::string_view text);
int HexToInt(char high, char low);
int HexDigit(char c);

// One configuration in work. The main window keeps one for the whole run.
class TSipura {
public:
    std::string Data;                     // page text being scanned
    std::size_t Pos = 1;                  // next character of Data, from 1
    std::vector<std::string> Attributes;  // attribute tokens of the last tag
    TSipuraValues Values;

    // First record whose name equals `name` ignoring ASCII letter case;
    // nullptr when none. The pointer is valid until Values changes.
    TSipuraProperty* FindProperty(std::string_view name);

    // Page scanner.
    void ParsePage();
    std::string NextTag();
    std::string ReadText();
    // The same without a copy: a view into Data, valid until Data changes.
    std::string_view NextTagView();
    std::string_view ReadTextView();
    static std::string TagName(std::string_view tag);
    static std::string TagAttributes(std::string_view tag);
    // True for a tag whose element name is BODY in any letter case, with or
    // without attributes or white space before its ">": where the page's
    // fields start.
    static bool IsBodyTag(std::string_view tag);
    void SplitAttributes(std::string_view text);
    std::string GetAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const;
    void ParseInput();
    void ParseSelect();

    // Entry files.
    void SaveToFile(const std::string& path) const;
    void LoadFromFile(const std::string& path);
    // The same bytes as an entry file holds, in memory.
    std::string SaveToText() const;
    void LoadFromText(std::string_view content);

    // The form submission that restores this configuration on the adapter.
    std::string BuildPostData() const;

private:
    bool AtEnd() const { return Pos > Data.size(); }
};
