// The page walk follows ParsePage's: the same body search, the same fields
// in the same order, the tags inside a select skipped. On top of that it
// keeps the visible text of table cells, and looks for a banner's firmware
// version in the text between tags.
#include "compare/PageDetails.h"

#include <array>
#include <optional>
#include <unordered_map>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The character a character reference at the start of `text` (just after
// its "&") stands for, and its length including an optional ";".
std::optional<std::pair<char, std::size_t>> CharacterReference(std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, char>, 6> named = {{
        {"nbsp", ' '}, {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
    }};
    std::size_t length = 0;
    char c = 0;
    if (!text.empty() && text.front() == '#') {
        unsigned code = 0;
        length = 1;
        while (length < text.size() && length < 5 && text[length] >= '0' && text[length] <= '9')
            code = code * 10 + static_cast<unsigned>(text[length++] - '0');
        if (length == 1 || code > 255)
            return std::nullopt;
        c = static_cast<char>(code);
    } else {
        for (const auto& [name, character] : named)
            if (text.substr(0, name.size()) == name) {
                length = name.size();
                c = character;
                break;
            }
        if (length == 0)
            return std::nullopt;
    }
    if (length < text.size() && text[length] == ';')
        ++length;
    return std::make_pair(c, length);
}

// What a browser shows of a piece of page text: character references
// resolved, runs of white space made one space, none at either end.
std::string VisibleText(std::string_view raw)
{
    std::string shown;
    bool space = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            if (auto reference = CharacterReference(raw.substr(i + 1))) {
                c = reference->first;
                i += reference->second;
            }
        }
        if (IsBlank(c)) {
            space = !shown.empty();
            continue;
        }
        if (space)
            shown += ' ';
        space = false;
        shown += c;
    }
    return shown;
}

std::string WithoutColon(std::string text)
{
    if (!text.empty() && text.back() == ':')
        text.pop_back();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

class TPageWalk {
public:
    explicit TPageWalk(TSipura& page) : Page(page) {}

    TPageDetails Read()
    {
        Page.Pos = 1;
        while (!AtEnd())
            if (TSipura::IsBodyTag(Page.NextTagView()))
                break;
        while (!AtEnd()) {
            // Other text is skipped by NextTagView once the firmware banner
            // was looked for.
            if (InCell || InTitle || !Firmware) {
                const std::string_view text = Page.ReadTextView();
                if (InCell)
                    Cell += text;
                if (InTitle)
                    Title += text;
                if (!Firmware)
                    NoteFirmware(text);
            }
            std::string_view tag = Page.NextTagView();
            if (!tag.empty())
                Take(tag);
        }
        CloseCell();
        if (Details.SoftwareVersion.empty() && Firmware)
            Details.SoftwareVersion = std::move(*Firmware);
        return std::move(Details);
    }

private:
    bool AtEnd() const { return Page.Pos > Page.Data.size(); }

    void Take(std::string_view tag)
    {
        const std::string name = TSipura::TagName(tag);
        if (name == "TD" || name == "TH") {
            CloseCell();
            InCell = true;
        } else if (name == "/TD" || name == "/TH") {
            CloseCell();
        } else if (name == "TR" || name == "/TR" || name == "TABLE" || name == "/TABLE") {
            CloseCell();
            Before.reset();
        } else if (name == "INPUT") {
            Page.SplitAttributes(TSipura::TagAttributes(tag));
            const std::string type = Page.GetAttribute("Type");
            if (SameText(type, "Submit") || SameText(type, "Reset"))
                return;
            AddField(SameText(type, "Password") || IsMaskedValue(Page.GetAttribute("Value")));
        } else if (name == "SELECT") {
            Page.SplitAttributes(TSipura::TagAttributes(tag));
            AddField(false);
            while (!AtEnd() && TSipura::TagName(Page.NextTagView()) != "/SELECT") {
            }
        } else if (name == "DIV") {
            Page.SplitAttributes(TSipura::TagAttributes(tag));
            if (SameText(Page.GetAttribute("class"), "tab-page")) {
                Tab = Page.GetAttribute("id");
                Section.clear();
            }
            if (InfoDepth > 0)
                ++InfoDepth;
            else if (SameText(Page.GetAttribute("id"), "Info"))
                InfoDepth = 1;
        } else if (name == "/DIV" && InfoDepth > 0) {
            if (InfoDepth == 1)
                CloseCell();
            --InfoDepth;
        } else if (name == "FONT") {
            Page.SplitAttributes(TSipura::TagAttributes(tag));
            if (SameText(Page.GetAttribute("class"), "labelft")) {
                InTitle = true;
                Title.clear();
            }
        } else if (name == "/FONT" && InTitle) {
            Section = VisibleText(Title);
            InTitle = false;
        }
    }

    // The field whose tag attributes the scanner holds.
    void AddField(bool masked)
    {
        auto& field = Details.Fields.emplace_back();
        field.Name = Page.GetAttribute("Name");
        field.Caption = InCell && Before && !Before->empty() ? *Before : field.Name;
        field.Masked = masked;
        field.Tab = Tab;
        field.Section = Section;
        CellHasField = InCell;
    }

    // A banner's "Firmware Version:" and the text after it, in the same
    // piece of text or the next one that shows anything.
    void NoteFirmware(std::string_view text)
    {
        constexpr std::string_view Label = "Firmware Version:";
        if (!FirmwareNext) {
            std::size_t after = std::string_view::npos;
            for (auto colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1))
                if (colon + 1 >= Label.size() && SameText(text.substr(colon + 1 - Label.size(), Label.size()), Label)) {
                    after = colon + 1;
                    break;
                }
            if (after == std::string_view::npos)
                return;
            text.remove_prefix(after);
            FirmwareNext = true;
        }
        std::string shown = VisibleText(text);
        if (!shown.empty())
            Firmware = std::move(shown);
    }

    // The product, software, MAC address and serial number are named in
    // the cell after their label cell, wherever that stands.
    void NoteProduct(const std::string& label, const std::string& shown)
    {
        if (shown.empty())
            return;
        if (Details.ProductName.empty() && SameText(label, "Product Name"))
            Details.ProductName = shown;
        else if (Details.SoftwareVersion.empty() && SameText(label, "Software Version"))
            Details.SoftwareVersion = shown;
        else if (Details.MacAddress.empty() && SameText(label, "MAC Address"))
            Details.MacAddress = shown;
        else if (Details.SerialNumber.empty() && SameText(label, "Serial Number"))
            Details.SerialNumber = shown;
    }

    void CloseCell()
    {
        if (!InCell)
            return;
        std::string shown = Cell.empty() ? std::string() : VisibleText(Cell);
        if (!CellHasField && Before)
            NoteProduct(*Before, shown);
        if (InfoDepth > 0 && !CellHasField) {
            if (InfoCaption) {
                Details.Info.emplace_back(std::move(*InfoCaption), shown);
                InfoCaption.reset();
            } else if (!shown.empty() && shown.back() == ':') {
                InfoCaption = WithoutColon(shown);
            }
        }
        if (CellHasField)
            Before.reset();
        else
            Before = WithoutColon(std::move(shown));
        Cell.clear();
        InCell = false;
        CellHasField = false;
    }

    TSipura& Page;
    TPageDetails Details;
    bool InCell = false;
    bool CellHasField = false;
    std::string Cell;                   // raw text of the open cell
    std::optional<std::string> Before;  // the cell before, when it held no field
    int InfoDepth = 0;                  // inside the Info section's div when above 0
    std::optional<std::string> InfoCaption;
    std::string Tab;      // the id of the tab the walk is on
    std::string Section;  // the last section title on that tab
    bool InTitle = false;  // inside a section title's font
    std::string Title;     // its raw text so far
    bool FirmwareNext = false;             // "Firmware Version:" seen, its text not yet
    std::optional<std::string> Firmware;   // the text after it
};

} // namespace

bool IsMaskedValue(std::string_view value)
{
    return !value.empty() && value.find_first_not_of('*') == std::string_view::npos;
}

std::string TPageDetails::InfoValue(std::string_view caption) const
{
    for (const auto& [name, value] : Info)
        if (SameText(name, caption))
            return value;
    return {};
}

TNameSet TPageDetails::MaskedNames() const
{
    TNameSet names;
    for (const auto& field : Fields)
        if (field.Masked)
            names.insert(field.Name);
    return names;
}

TPageDetails ReadPageDetails(TSipura& page)
{
    return TPageWalk(page).Read();
}

TPageDetails ReadPageDetails(std::string_view pageText)
{
    TSipura page;
    page.Data = pageText;
    return ReadPageDetails(page);
}

void AddCaptions(TFieldComparison& comparison, const TPageDetails& details)
{
    struct TOccurrences {
        std::vector<const std::string*> Captions;
        std::size_t Seen = 0;
    };
    std::unordered_map<std::string_view, TOccurrences> byName;
    byName.reserve(details.Fields.size());
    for (const auto& field : details.Fields)
        byName[field.Name].Captions.push_back(&field.Caption);
    for (auto& row : comparison.Rows) {
        auto found = byName.find(row.Name);
        if (found == byName.end())
            continue;
        auto& occurrences = found->second;
        if (occurrences.Seen < occurrences.Captions.size())
            row.Caption = *occurrences.Captions[occurrences.Seen];
        ++occurrences.Seen;
    }
}
