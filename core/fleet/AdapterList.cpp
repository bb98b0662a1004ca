/*
 * Keeps the adapter list as its raw text together with a parse of that text. Each edit changes the
 * bytes directly and then parses the whole text again, so blank lines, comments and set-aside
 * lines survive untouched. Parse records, for every good line, its adapter, its byte span and a
 * name index, and gives every other line a reason. Add and ChangeAddress restore the old bytes and
 * throw when the reparsed text doesn't show their change.
 */
#include "fleet/AdapterList.h"

#include "device/DeviceAddress.h"
#include "device/DeviceError.h"
#include "files/FileDescriptor.h"
#include "files/FileError.h"
#include "files/FileReplace.h"
#include "store/EntryLock.h"
#include "store/EntryVersions.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace {

// Longer lines are not a list's.
constexpr std::size_t MaxLine = 4096;
// Nor is a larger file.
constexpr std::size_t MaxList = 64u << 20;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The words of a line, up to a comment.
std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    // Words are split on spaces and tabs only, so a carriage return stays inside a word, where the
    // name or address check refuses it. A "#" ends the line only when it starts a word, so "a#b"
    // is one word.
    for (std::size_t i = 0; i < line.size();) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        std::size_t end = i;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

// Why `name` can't be an entry's name in a list line; empty when it can.
std::string NameFault(std::string_view name)
{
    if (name.empty())
        return "an entry name can't be empty";
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return "the name is a file name and can't hold \"/\": " + Printable(name);
    // A leading "#" would turn the line into a comment, and a blank would split the name into two
    // words, so neither name could be read back from the list.
    if (name.front() == '#' || name.find_first_of(" \t\r\n") != std::string_view::npos)
        return "a listed name can't start with \"#\" or hold a blank or a line break: " + Printable(name);
    if (std::string problem = TemporaryNameProblem(name); !problem.empty())
        return problem + ": " + Printable(name);
    return {};
}

// The address and page of an edit, checked as a list line's are: the
// address as ReadAdapterAddress reads it and the one page it names. Throws
// TAdapterListError naming the list (`where`) and saying why.
std::pair<TAdapterAddress, std::string> CheckedAddress(const std::string& where, const std::string& address,
                                                       const std::string& pagePath)
{
    // The checks run in the same order as ParseLine's, so an edit is refused for exactly the
    // reasons a list line would be set aside, but as a TAdapterListError that names the list.
    const auto refuse = [&](const std::string& why) { throw TAdapterListError(where + ": " + why); };
    TAdapterAddress read;
    try {
        read = ReadAdapterAddress(address);
        // Only whether this throws matters: the address must also yield a page URL with the
        // default page that ParseDeviceUrl accepts.
        ParseDeviceUrl(PageUrl(read.Address, DefaultPagePath));
    } catch (const DeviceError& e) {
        refuse("unusable address " + Printable(address) + ": " + e.what());
    }
    if (!pagePath.empty()) {
        try {
            CheckPagePath(pagePath);
        } catch (const DeviceError& e) {
            refuse("unusable page " + Printable(pagePath) + ": " + e.what());
        }
    }
    std::string page;
    try {
        page = OnePage(read, pagePath);
    } catch (const DeviceError& e) {
        refuse(Printable(e.what()));
    }
    return {std::move(read), std::move(page)};
}

} // namespace

std::string AdapterListPath(const std::string& folder)
{
    // Both "" and "." mean the working directory, so either gives the bare file name.
    return folder == "." || folder.empty() ? std::string(AdapterListFile) : folder + "/" + std::string(AdapterListFile);
}

TAdapterList::TAdapterList(std::string where) : Where(std::move(where)) {}

TAdapterList TAdapterList::FromText(std::string text, std::string where)
{
    TAdapterList list(std::move(where));
    list.Bytes = std::move(text);
    list.Parse();
    return list;
}

TAdapterList TAdapterList::Read(const std::string& path)
{
    // A directory is refused by the opened descriptor's own status. Anything else is read to its
    // end, up to 64 MiB.
    TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (!file.Opened() || ::fstat(file.Get(), &status) != 0)
        throw std::runtime_error(FileError("Cannot open file " + path, errno));
    if (S_ISDIR(status.st_mode))
        throw std::runtime_error(FileError("Cannot open file " + path, EISDIR));
    std::string text = ReadToEnd(file.Get(), MaxList, "Cannot read file " + path,
                                 "Cannot read file " + path + ": it is larger than 64 MiB");
    return FromText(std::move(text), path);
}

std::optional<TAdapterList> TAdapterList::ReadOfFolder(const std::string& folder)
{
    const std::string path = AdapterListPath(folder);
    struct stat status {};
    // Only a missing list gives none. Any other stat failure falls through to Read, which reports
    // the open error.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT)
        return std::nullopt;
    return Read(path);
}

namespace {

// The adapter a list line names; throws std::invalid_argument with the
// reason when it names none.
TAdapterLine ParseLine(std::string_view line, std::vector<std::string> words)
{
    const auto malformed = [](const std::string& why) { throw std::invalid_argument(why); };
    if (words.size() != 2 && words.size() != 3)
        malformed("expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found " + Counted(words.size(), "word") + ": "
                  + Printable(line));
    // A name is refused as an edit refuses it (a carriage return within a
    // line too).
    if (const std::string fault = NameFault(words[0]); !fault.empty())
        malformed(fault);
    TAdapterLine adapter;
    TAdapterAddress address;
    try {
        address = ReadAdapterAddress(words[1]);
        ParseDeviceUrl(PageUrl(address.Address, DefaultPagePath));
    } catch (const DeviceError& e) {
        malformed("unusable address " + Printable(words[1]) + ": " + e.what());
    }
    if (words.size() == 3) {
        try {
            CheckPagePath(words[2]);
        } catch (const DeviceError& e) {
            malformed("unusable page " + Printable(words[2]) + ": " + e.what());
        }
    }
    // A page after the address, as a browser shows it, is the line's PAGE.
    try {
        adapter.PagePath = OnePage(address, words.size() == 3 ? words[2] : std::string());
    } catch (const DeviceError& e) {
        malformed(Printable(e.what()));
    }
    adapter.Address = std::move(address.Address);
    adapter.Name = std::move(words[0]);
    return adapter;
}

} // namespace

void TAdapterList::Parse()
{
    // The parse is built in locals and moved into the members only after the loop, so the members
    // change together.
    std::vector<TAdapterLine> lines;
    std::vector<TBadAdapterLine> bad;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::unordered_map<std::string, std::size_t> byName;
    // Line numbers count every line, including blank and comment lines, starting at 1.
    std::size_t number = 0;
    for (std::size_t start = 0; start < Bytes.size();) {
        std::size_t end = Bytes.find('\n', start);
        const std::size_t next = end == std::string::npos ? Bytes.size() : end + 1;
        if (end == std::string::npos)
            end = Bytes.size();
        ++number;
        std::string_view line(Bytes.data() + start, end - start);
        // A CRLF line loses its CR here; a CR anywhere else stays in the line and is refused
        // later.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = next;
        const auto setAside = [&](std::string why) {
            bad.push_back({number, Printable(line.substr(0, std::min<std::size_t>(line.size(), 200))), std::move(why)});
        };
        if (line.size() > MaxLine) {
            setAside("line longer than " + std::to_string(MaxLine) + " bytes");
            continue;
        }
        std::vector<std::string> words = Words(line);
        // A line with no words, blank or comment-only, is neither listed nor set aside.
        if (words.empty())
            continue;
        TAdapterLine adapter;
        try {
            adapter = ParseLine(line, std::move(words));
        } catch (const std::invalid_argument& e) {
            setAside(e.what());
            continue;
        }
        adapter.Number = number;
        // Two adapters written into one entry would lose one of them: the
        // later line is the one set aside.
        const auto [seen, added] = byName.emplace(adapter.Name, lines.size());
        if (!added) {
            setAside("the entry " + Printable(adapter.Name) + " is named on line "
                     + std::to_string(lines[seen->second].Number) + " too: one entry holds one adapter");
            continue;
        }
        lines.push_back(std::move(adapter));
        // The span runs from the line's first byte through its newline and is indexed like Lines.
        // Erasing it removes the whole line and leaves its neighbours intact, which is what
        // Remove, Rename and ChangeAddress rely on.
        spans.emplace_back(line.data() - Bytes.data(), next);
    }
    Lines = std::move(lines);
    Bad = std::move(bad);
    Spans = std::move(spans);
    ByName = std::move(byName);
}

std::string TAdapterList::BadLineMessage(const TBadAdapterLine& bad) const
{
    return Where + ":" + std::to_string(bad.Number) + ": " + bad.Reason;
}

void TAdapterList::RequireWellFormed() const
{
    if (!Bad.empty())
        throw TAdapterListError(BadLineMessage(Bad.front()));
}

const TAdapterLine* TAdapterList::Find(std::string_view name) const
{
    // The returned pointer points into Lines and stays valid only until the next Parse, which any
    // edit runs.
    const auto found = ByName.find(std::string(name));
    return found == ByName.end() ? nullptr : &Lines[found->second];
}

const TAdapterLine& TAdapterList::Add(const std::string& name, const std::string& address, const std::string& pagePath)
{
    const auto refuse = [&](const std::string& why) { throw TAdapterListError(Where + ": " + why); };
    if (const std::string fault = NameFault(name); !fault.empty())
        refuse(fault);
    if (const TAdapterLine* listed = Find(name))
        refuse("the entry " + Printable(name) + " is named on line " + std::to_string(listed->Number)
               + " already: one entry holds one adapter");
    const auto [read, page] = CheckedAddress(Where, address, pagePath);
    const std::size_t was = Bytes.size();
    // A last line without a newline gets one first, so the new line doesn't join it.
    if (!Bytes.empty() && Bytes.back() != '\n')
        Bytes += '\n';
    // The address and its page each in their own column.
    Bytes += name + " " + read.Address + (page.empty() ? "" : " " + page) + "\n";
    // Reparsing checks the new line as a read of the file would. If it isn't the last good line
    // afterwards, the last bad line's reason is kept. The bytes are then cut back to their old
    // length and parsed again before the throw, so the list is left as it was.
    Parse();
    if (Lines.empty() || Lines.back().Name != name) {
        const std::string why = Bad.empty() ? "the line can't be read" : Bad.back().Reason;
        Bytes.resize(was);
        Parse();
        refuse(why);
    }
    return Lines.back();
}

bool TAdapterList::Remove(std::string_view name)
{
    const auto found = ByName.find(std::string(name));
    if (found == ByName.end())
        return false;
    // The span includes the newline, so the line goes whole while the lines around it stay.
    const auto [start, end] = Spans[found->second];
    Bytes.erase(start, end - start);
    Parse();
    return true;
}

bool TAdapterList::Rename(std::string_view name, const std::string& newName)
{
    const auto found = ByName.find(std::string(name));
    if (found == ByName.end())
        return false;
    if (const std::string fault = NameFault(newName); !fault.empty())
        throw TAdapterListError(Where + ": " + fault);
    if (const TAdapterLine* listed = Find(newName))
        throw TAdapterListError(Where + ": the entry " + Printable(newName) + " is named on line "
                                + std::to_string(listed->Number) + " already: one entry holds one adapter");
    // The name is the line's first word.
    std::size_t at = Spans[found->second].first;
    // The first word after the blanks is the name that was looked up, so exactly name.size() bytes
    // are replaced. The rest of the line, comment included, stays.
    while (IsBlank(Bytes[at]))
        ++at;
    Bytes.replace(at, name.size(), newName);
    Parse();
    return true;
}

bool TAdapterList::ChangeAddress(std::string_view name, const std::string& address, const std::string& pagePath)
{
    const auto found = ByName.find(std::string(name));
    if (found == ByName.end())
        return false;
    const auto [read, page] = CheckedAddress(Where, address, pagePath);
    // The words after the name, up to a comment or the line's end, give way
    // to the new ones; blanks, a comment and the line end stay.
    const auto [start, end] = Spans[found->second];
    std::size_t at = start;
    // The first word is the name itself, so skipping its length lands on the blanks before the
    // address.
    while (IsBlank(Bytes[at]))
        ++at;
    at += name.size();
    while (at < end && IsBlank(Bytes[at]))
        ++at;
    // The line's end, before its "\r\n" or "\n".
    std::size_t stop = end;
    // For the line "n a # c\r\n", stop falls just before the "\r".
    if (stop > start && Bytes[stop - 1] == '\n')
        --stop;
    if (stop > start && Bytes[stop - 1] == '\r')
        --stop;
    // The end of the last word before a comment (a "#" that starts a word).
    std::size_t last = at;
    // last ends the last word before a comment. In "desk host:81 /a.htm # x", only "host:81
    // /a.htm" is replaced and " # x" stays.
    for (std::size_t i = at; i < stop;) {
        if (IsBlank(Bytes[i])) {
            ++i;
            continue;
        }
        if (Bytes[i] == '#')
            break;
        while (i < stop && !IsBlank(Bytes[i]))
            ++i;
        last = i;
    }
    const std::string words = read.Address + (page.empty() ? "" : " " + page);
    // The whole text is saved first, so a change that doesn't reparse to the new address and page
    // is undone before the list's reason is thrown.
    const std::string was = Bytes;
    Bytes.replace(at, last - at, words);
    Parse();
    const TAdapterLine* changed = Find(name);
    if (changed == nullptr || changed->Address != read.Address || changed->PagePath != page) {
        const std::string why = Bad.empty() ? "the line can't be read" : Bad.back().Reason;
        Bytes = was;
        Parse();
        throw TAdapterListError(Where + ": " + why);
    }
    return true;
}

TAdapterList EditAdapterList(const std::string& folder, const std::function<void(TAdapterList&)>& edit)
{
    const std::string path = AdapterListPath(folder);
    // The TEntryLock for the list file in the folder ("." for "") is made before the list is read
    // and lives until the edit has been written.
    TEntryLock lock(folder.empty() ? "." : folder, std::string(AdapterListFile), "Cannot change " + path + ": ");
    return EditAdapterListLocked(folder, edit);
}

TAdapterList EditAdapterListLocked(const std::string& folder, const std::function<void(TAdapterList&)>& edit)
{
    const std::string path = AdapterListPath(folder);
    // A missing list is edited as an empty one named by its path, so a first Add creates the file.
    std::optional<TAdapterList> read = TAdapterList::ReadOfFolder(folder);
    TAdapterList list = read ? std::move(*read) : TAdapterList(path);
    const std::string before = list.Text();
    edit(list);
    // Only a changed text is written, so an edit that changes nothing, or throws, leaves the file
    // as it was. ReplaceFileContent keeps the old content whole if the write fails.
    if (list.Text() != before) {
        try {
            ReplaceFileContent(path, list.Text());
        } catch (const std::exception& e) {
            throw std::runtime_error("Cannot change " + path + ": " + e.what());
        }
    }
    return list;
}

TAdapterLine AddAdapter(const std::string& folder, const std::string& name, const std::string& address,
                        const std::string& pagePath)
{
    TAdapterLine added;
    // The added line is copied out, because the list's own reference dies with the list.
    EditAdapterList(folder, [&](TAdapterList& list) { added = list.Add(name, address, pagePath); });
    return added;
}

void ChangeAdapterAddress(const std::string& folder, const std::string& name, const std::string& address,
                          const std::string& pagePath)
{
    EditAdapterList(folder, [&](TAdapterList& list) {
        // A name that isn't listed is an error here, while the list's own methods only return
        // false for it.
        if (!list.ChangeAddress(name, address, pagePath))
            throw TAdapterListError(Printable(name) + " is not in " + AdapterListPath(folder));
    });
}

void RemoveAdapter(const std::string& folder, const std::string& name)
{
    EditAdapterList(folder, [&](TAdapterList& list) {
        if (!list.Remove(name))
            throw TAdapterListError(Printable(name) + " is not in " + AdapterListPath(folder));
    });
}
