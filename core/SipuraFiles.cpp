// Entry files: one line per field, "name=value" with "|label=value" for each
// option of a choice field, every piece escaped, each line ending in CR LF.
#include "Sipura.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The reader splits a line at its first "=" and its first "|", so each piece reaches the line only
// through EncodeValue.
void AppendLine(std::string& out, const TSipuraProperty& record)
{
    out += EncodeValue(record.Name);
    out += '=';
    out += EncodeValue(record.Value);
    // Options that are present but hold no items write no "|", so such a field reads back without
    // Options.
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

// Closes the descriptor and removes the temporary file unless released.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string nameTemplate) : Name(std::move(nameTemplate))
    {
        Descriptor = mkstemp(Name.data());  // created 0600: entries can hold credentials
    }
    ~TemporaryFile()
    {
        if (Descriptor >= 0)
            close(Descriptor);
        if (!Kept)
            unlink(Name.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Opened() const { return Descriptor >= 0; }

    bool Write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t written = write(Descriptor, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return true;
    }

    bool FlushAndClose()
    {
        bool ok = fsync(Descriptor) == 0;
        ok = close(Descriptor) == 0 && ok;
        Descriptor = -1;
        return ok;
    }

    bool RenameTo(const std::string& path)
    {
        Kept = std::rename(Name.c_str(), path.c_str()) == 0;
        return Kept;
    }

private:
    std::string Name;
    int Descriptor = -1;
    bool Kept = false;
};

// Reads a whole file; throws "Cannot open file <path>" when it can't be read.
std::string ReadWholeFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("Cannot open file " + path);
    std::string content;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        throw std::runtime_error("Cannot open file " + path);
    return content;
}

// Splits at each "|". An item without "=" becomes an option with an empty label, and an empty item
// between two bars still adds one: "a=1||b" gives ("a","1"), ({},""), ({},"b"), while a trailing
// "|" adds nothing.
void ReadOptions(TSipuraEnum& options, std::string_view items)
{
    while (!items.empty()) {
        auto bar = items.find('|');
        std::string_view item = items.substr(0, bar);
        // With no bar left, the item just taken is the last one and the empty rest ends the loop.
        items = bar == std::string_view::npos ? std::string_view() : items.substr(bar + 1);
        auto equals = item.find('=');
        if (equals == std::string_view::npos)
            options.Add({}, DecodeValue(item));
        else
            options.Add(DecodeValue(item.substr(0, equals)), DecodeValue(item.substr(equals + 1)));
    }
}

} // namespace

void TSipura::SaveToFile(const std::string& path) const
{
    // The whole text is built before the temporary file exists and then goes out in a single
    // Write.
    std::string content;
    for (const auto& record : Values)
        AppendLine(content, record);

    // Written beside the entry and renamed over it, so that a failed write
    // leaves the previous content whole.
    TemporaryFile file(path + ".XXXXXX");
    if (!file.Opened())
        throw std::runtime_error("Cannot create file " + path);
    if (!file.Write(content) || !file.FlushAndClose())
        throw std::runtime_error("Stream write error");
    if (!file.RenameTo(path))
        throw std::runtime_error("Cannot create file " + path);
}

void TSipura::LoadFromFile(const std::string& path)
{
    // Values is cleared first, so a read or parse failure leaves it empty or holding only the
    // lines read before the failure.
    Values.Clear();
    const std::string content = ReadWholeFile(path);
    std::string_view rest = content;
    while (!rest.empty()) {
        // A line ends at its first CR or LF; CR LF is consumed as one break, and a lone CR or LF
        // as one. "a=1\r\nb=2\r\n" yields two lines and no empty third, whereas "a=1\n\nb=2"
        // yields an empty line that throws for its missing "=".
        auto end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));

        // Only the first "=" separates the name, so the value part may still hold "=" before its
        // "|".
        auto equals = line.find('=');
        if (equals == std::string_view::npos)
            throw std::runtime_error("Missing \"=\"");
        auto& record = Values.Add(DecodeValue(line.substr(0, equals)));
        std::string_view fields = line.substr(equals + 1);
        auto bar = fields.find('|');
        record.Value = DecodeValue(fields.substr(0, bar));
        if (bar != std::string_view::npos) {
            // Options become present whenever a "|" follows the value, even one with nothing after
            // it: "x=v|" gives present Options with no items.
            record.Options.emplace();
            ReadOptions(*record.Options, fields.substr(bar + 1));
        }
    }
}
