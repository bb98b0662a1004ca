// Entry files: one line per field, "name=value" with "|label=value" for each
// option of a choice field, every piece escaped, each line ending in CR LF.
#include "config/Sipura.h"

#include "files/FileReplace.h"

namespace {

void AppendLine(std::string& out, const TSipuraProperty& record)
{
    // Name, value, labels and option values all go through EncodeValue, which escapes "=", "|", CR
    // and LF. The splits that LoadFromText makes on the first "=" and on each "|" therefore meet
    // only separators.
    out += EncodeValue(record.Name);
    out += '=';
    out += EncodeValue(record.Value);
    if (record.Options) {
        for (const auto& option : record.Options->Items) {
            out += '|';
            out += EncodeValue(option.Label);
            out += '=';
            out += EncodeValue(option.Value);
        }
    }
    out += "\r\n";
}

void ReadOptions(TSipuraEnum& options, std::string_view items)
{
    while (!items.empty()) {
        // The last item has no "|" after it; npos makes substr take the rest and empties items,
        // ending the loop. A trailing "|" also ends it, so "a=1|" gives one option, not two.
        auto bar = items.find('|');
        std::string_view item = items.substr(0, bar);
        items = bar == std::string_view::npos ? std::string_view() : items.substr(bar + 1);
        auto equals = item.find('=');
        // AppendLine always writes "=" between label and value, so this branch is reached only by
        // text it did not write; such an item becomes an option with an empty label.
        if (equals == std::string_view::npos)
            options.Add({}, DecodeValue(item));
        else
            options.Add(DecodeValue(item.substr(0, equals)), DecodeValue(item.substr(equals + 1)));
    }
}

} // namespace

std::string TSipura::SaveToText() const
{
    std::string content;
    for (const auto& record : Values)
        AppendLine(content, record);
    return content;
}

void TSipura::SaveToFile(const std::string& path) const
{
    ReplaceFileContent(path, SaveToText());
}

void TSipura::LoadFromFile(const std::string& path)
{
    // The old field list is gone even when ReadWholeFile throws.
    Values.Clear();
    LoadFromText(ReadWholeFile(path));
}

void TSipura::LoadFromText(std::string_view content)
{
    Values.Clear();
    std::string_view rest = content;
    while (!rest.empty()) {
        // A line ends at CR LF, a lone LF or a lone CR. CR LF is consumed as one end: for
        // "a=1\r\nb=2", end is 3, rest[3] is CR and rest[4] is LF, so 5 bytes go and the next line
        // is "b=2".
        auto end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));

        auto equals = line.find('=');
        // An empty line, as between "\n\n" or "\r\r", has no "=" and throws. Records read before
        // the bad line stay in Values.
        if (equals == std::string_view::npos)
            throw std::runtime_error("Missing \"=\"");
        auto& record = Values.Add(DecodeValue(line.substr(0, equals)));
        std::string_view fields = line.substr(equals + 1);
        auto bar = fields.find('|');
        // DecodeValue throws on a "%" without two hex digits after it; the record just added keeps
        // its name and an empty value.
        record.Value = DecodeValue(fields.substr(0, bar));
        if (bar != std::string_view::npos) {
            record.Options.emplace();
            ReadOptions(*record.Options, fields.substr(bar + 1));
        }
    }
}
