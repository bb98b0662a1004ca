/*
 * Writes a configuration as an XML flat profile, reads one back with expat, and applies or checks
 * a read profile against a field list. WriteProfile takes setting names from NameSettings and
 * their fields from FieldsOnPage. It skips repeated, non-element, masked and non-printable
 * settings, and notes every skip but a masked one in LeftOut. ReadProfile drives a TProfileReader
 * through expat callbacks that share Depth and ProfileDepth, so only direct children of an open
 * <flat-profile> become settings. ApplyProfile and CheckProfile both look names up through
 * TFieldsByName and turn a choice's value into its label with ValueFor.
 */
#include "compare/FlatProfile.h"

#include "compare/SettingNames.h"

#include <expat.h>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

bool IsPrintableAscii(std::string_view text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

void AppendEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        // Only &, < and > are escaped, which is enough for element content since no attributes are
        // written.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
}

// The expat callbacks' state: the depth of the open elements, where the
// flat-profile element open now is, and the setting being read.
struct TProfileReader {
    XML_Parser Parser = nullptr;
    int Depth = 0;
    int ProfileDepth = 0;  // depth of the open <flat-profile>; 0 when none is open
    bool SawProfile = false;
    std::vector<TProfileSetting> Settings;
    std::string Text;

    static void Start(void* data, const XML_Char* name, const XML_Char**)
    {
        auto& reader = *static_cast<TProfileReader*>(data);
        ++reader.Depth;
        // A <flat-profile> opens a profile only while none is open; one nested inside an open
        // profile is read as a setting named flat-profile.
        if (reader.ProfileDepth == 0 && std::string_view(name) == "flat-profile") {
            reader.ProfileDepth = reader.Depth;
            reader.SawProfile = true;
        } else if (reader.ProfileDepth > 0 && reader.Depth == reader.ProfileDepth + 1) {
            // The value starts as nothing and is set only in End, which keeps <Name/> apart from
            // <Name></Name>.
            reader.Settings.push_back({name, std::nullopt});
            reader.Text.clear();
        }
    }

    static void End(void* data, const XML_Char*)
    {
        auto& reader = *static_cast<TProfileReader*>(data);
        if (reader.ProfileDepth > 0 && reader.Depth == reader.ProfileDepth + 1) {
            // An empty-element tag (<Name/>) ends with an event of no bytes.
            if (XML_GetCurrentByteCount(reader.Parser) > 0)
                reader.Settings.back().Value = std::move(reader.Text);
            reader.Text.clear();
        } else if (reader.Depth == reader.ProfileDepth) {
            reader.ProfileDepth = 0;
        }
        // Decremented last so the comparisons above see the depth of the element being closed.
        --reader.Depth;
    }

    static void Characters(void* data, const XML_Char* text, int length)
    {
        auto& reader = *static_cast<TProfileReader*>(data);
        if (reader.ProfileDepth > 0 && reader.Depth == reader.ProfileDepth + 1)
            reader.Text.append(text, static_cast<std::size_t>(length));
    }
};

// What `field` holds when a profile sets it to `value`: the text, or for a
// choice the label of its option `value` names (the exact label first,
// then letter case ignored); nothing for a label the choice doesn't offer.
std::optional<std::string> ValueFor(const TSipuraProperty& field, const std::string& value)
{
    // A text field's value, or an empty value for a choice, is returned as given; an empty value
    // is never looked up among the options.
    if (!field.Options || value.empty())
        return value;
    const TSipuraOption* option = OptionLabelled(*field.Options, value);
    if (!option)
        return std::nullopt;
    return option->Label;
}

struct TParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

} // namespace

TProfileOut WriteProfile(const TSipuraValues& entry, const TPageDetails& page)
{
    const TSettingNames names = NameSettings(page);
    const auto fields = FieldsOnPage(page, entry);
    TProfileOut out;
    // No field of a repeated name is written, the first one neither: a
    // by-name reader could not tell which is meant.
    std::vector<bool> repeated(names.Names.size());
    // Each repeated pair marks both of its fields, including the one that first took the name.
    for (const auto& twice : names.Repeated) {
        out.LeftOut.push_back(twice.Name + ": another setting of the page has this name");
        repeated[twice.Field] = repeated[twice.Taken] = true;
    }
    // Only an estimate of the output size: about 48 bytes per field plus room for the wrapper
    // lines.
    out.Xml.reserve(entry.Count() * 48 + 64);
    out.Xml += "<flat-profile>\n";
    for (std::size_t i = 0; i < names.Names.size(); ++i) {
        const std::string& name = names.Names[i];
        // NoField means the entry has no field for this page field.
        if (fields[i] == NoField || repeated[i])
            continue;
        // An element name can't begin with a digit, "-" or "." or be empty:
        // the profile would be no XML.
        if (!IsXmlElementName(name)) {
            const auto& field = page.Fields[i];
            out.LeftOut.push_back(name + ": the setting name of field " + field.Name + " (\"" + field.Caption
                                  + "\") can't be an XML element name");
            continue;
        }
        const std::string& value = entry[fields[i]].Value;
        // A masked value is dropped silently, without a LeftOut note.
        if (IsMaskedValue(value))
            continue;
        if (!IsPrintableAscii(value) || !IsPrintableAscii(name)) {
            out.LeftOut.push_back(name + ": its value holds bytes other than printable ASCII");
            continue;
        }
        out.Xml += "  <";
        out.Xml += name;
        out.Xml += '>';
        AppendEscaped(out.Xml, value);
        out.Xml += "</";
        out.Xml += name;
        out.Xml += ">\n";
    }
    out.Xml += "</flat-profile>\n";
    return out;
}

std::vector<TProfileSetting> ReadProfile(std::string_view xml)
{
    // The unique_ptr frees the parser on every path out, including the throws below.
    std::unique_ptr<XML_ParserStruct, TParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser)
        throw std::runtime_error("Cannot read the profile: out of memory");
    TProfileReader reader;
    reader.Parser = parser.get();
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &TProfileReader::Start, &TProfileReader::End);
    XML_SetCharacterDataHandler(parser.get(), &TProfileReader::Characters);
    // Fed in pieces: expat takes an int length.
    constexpr std::size_t Piece = 1 << 20;
    do {
        const std::size_t length = std::min(Piece, xml.size());
        // The last piece is passed as final so expat reports a document that ends unclosed.
        const bool last = length == xml.size();
        if (XML_Parse(parser.get(), xml.data(), static_cast<int>(length), last) != XML_STATUS_OK)
            throw std::runtime_error(std::string("Cannot read the profile: ")
                                     + XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line "
                                     + std::to_string(XML_GetCurrentLineNumber(parser.get())));
        xml.remove_prefix(length);
    } while (!xml.empty());
    if (!reader.SawProfile)
        throw std::runtime_error("Cannot read the profile: it holds no <flat-profile>");
    return std::move(reader.Settings);
}

TProfileApplied ApplyProfile(TSipuraValues& entry, const TPageDetails& page,
                             const std::vector<TProfileSetting>& settings)
{
    const TFieldsByName byName(page, entry);
    TProfileApplied applied;
    for (const auto& setting : settings) {
        // A repeated name is refused before lookup, so no field of that name is changed.
        if (byName.IsRepeated(setting.Name)) {
            applied.Refused.push_back(setting.Name + ": more than one setting of the page has this name");
            continue;
        }
        const auto* found = byName.Find(setting.Name);
        if (!found) {
            applied.Unmatched.push_back(setting.Name);
            continue;
        }
        // The order of checks reports an unknown name even when it is <Name/>, while a known
        // <Name/> changes nothing.
        if (!setting.Value)
            continue;
        TSipuraProperty& field = entry[found->Field];
        auto value = ValueFor(field, *setting.Value);
        if (!value) {
            applied.Refused.push_back(setting.Name + ": \"" + *setting.Value + "\" is not one of its choices");
            continue;
        }
        // Changed counts only real changes; setting a field to the value it already holds counts
        // nothing.
        if (field.Value != *value) {
            field.Value = std::move(*value);
            ++applied.Changed;
        }
    }
    return applied;
}

TProfileCheck CheckProfile(const TSipuraValues& adapter, const TPageDetails& page,
                           const std::vector<TProfileSetting>& settings)
{
    const TFieldsByName byName(page, adapter);
    TProfileCheck check;
    for (const auto& setting : settings) {
        // Unlike ApplyProfile, <Name/> is skipped before lookup, so an unknown name with no value
        // is not reported.
        if (!setting.Value)
            continue;
        const auto* found = byName.Find(setting.Name);
        if (!found) {
            check.DidNotTake.push_back(setting.Name + ": the adapter has no such setting");
            continue;
        }
        const TSipuraProperty& field = adapter[found->Field];
        // A value the adapter shows masked can't be read back, so it is listed as unreadable and
        // not counted in Checked.
        if (IsMaskedValue(field.Value)) {
            check.Unreadable.push_back(setting.Name);
            continue;
        }
        ++check.Checked;
        const auto value = ValueFor(field, *setting.Value);
        // A label the choice doesn't offer also counts as not taken.
        if (!value || field.Value != *value)
            check.DidNotTake.push_back(setting.Name + ": the adapter has \"" + field.Value + "\", the profile \""
                                       + *setting.Value + "\"");
    }
    return check;
}
