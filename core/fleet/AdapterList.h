// The adapter list of a folder of entries: "Adapters.list" beside the
// entries, one adapter a line, "NAME ADDRESS" or "NAME ADDRESS PAGE" for an
// adapter whose page is at another path (or "NAME ADDRESS/PAGE", as a
// browser shows it). NAME is the entry the adapter is
// backed up into (NAME.Sipura in the folder). Blank lines and comments (from
// a "#" that starts a word to the end of the line) are skipped. The same
// lines make the device list `dovrani-cli backup --list` reads.
//
// A list is read whole, once, and checked before anything uses it. A line
// that is not well formed, or that names an entry an earlier line names,
// is a bad line: it is set aside with its number and reason, and every
// other adapter is still listed, so one typo hides nothing. Edits change
// the lines they add or remove and keep every other byte (comments, blank
// lines, spacing, bad lines, line ends) as it was.
#pragma once

#include "fleet/Adapter.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The list's file name in a folder of entries.
inline constexpr std::string_view AdapterListFile = "Adapters.list";

// The path of the list of `folder` ("." for the working directory).
std::string AdapterListPath(const std::string& folder);

// A list that can't be used: a malformed line, an entry named twice, an
// edit the list refuses. The message names the list and the line
// ("Adapters.list:4: ..."). Reading errors are plain std::runtime_error.
class TAdapterListError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A line of the list that names no adapter it can use.
struct TBadAdapterLine {
    std::size_t Number = 0;  // line number in the list, from 1
    std::string Text;        // the line as written, shown safely (Printable)
    std::string Reason;      // why it can't be used
};

// A listed adapter: the adapter its line names (PagePath the line's PAGE,
// or the page after its address; empty when it has neither) and where the
// line stands. The list holds no MAC address: Mac is filled in by what
// reads the adapter's page or the page kept with its entry.
struct TAdapterLine : TAdapter {
    std::size_t Number = 0;  // line number in the list, from 1
};

class TAdapterList {
public:
    // An empty list; `where` names it in errors.
    explicit TAdapterList(std::string where = std::string(AdapterListFile));

    // The list in `text`; `where` names it in errors. Bad lines are set
    // aside (BadLines), never thrown.
    static TAdapterList FromText(std::string text, std::string where);

    // Reads the file at `path` once, whole: a regular file, a pipe or
    // /dev/stdin alike. Throws std::runtime_error "Cannot open file PATH"
    // (or "Cannot read file PATH"), naming the list by `path`.
    static TAdapterList Read(const std::string& path);

    // The list of the folder `folder`; nothing when it has none.
    static std::optional<TAdapterList> ReadOfFolder(const std::string& folder);

    // The adapters of its well-formed lines, in list order.
    const std::vector<TAdapterLine>& Adapters() const { return Lines; }

    // The lines set aside, in list order.
    const std::vector<TBadAdapterLine>& BadLines() const { return Bad; }

    // "WHERE:N: REASON" of a bad line.
    std::string BadLineMessage(const TBadAdapterLine& bad) const;

    // Throws TAdapterListError naming the first bad line, for the commands
    // that act on every adapter and must not act on fewer than listed.
    void RequireWellFormed() const;
    bool Empty() const { return Lines.empty(); }
    std::size_t Size() const { return Lines.size(); }

    // The adapter listed under entry name `name`; null when none is.
    const TAdapterLine* Find(std::string_view name) const;

    // The list's bytes, as read and edited.
    const std::string& Text() const { return Bytes; }

    // Appends the line "NAME ADDRESS" or "NAME ADDRESS PAGE" (after a line
    // break, where the text did not end with one). Throws TAdapterListError,
    // the list unchanged, for a name already listed, a name that can't name
    // an entry or stand in a line, an unusable address or page; bad lines
    // elsewhere in the list stay as they are. Returns the adapter added,
    // its address as ReadAdapterAddress reads it. A page after the address
    // ("192.168.0.5/admin/voice/advanced") is written as the line's PAGE.
    const TAdapterLine& Add(const std::string& name, const std::string& address, const std::string& pagePath = {});

    // Removes the line of entry `name`, its line break with it; false, and
    // nothing changed, when no line names it.
    bool Remove(std::string_view name);

    // Gives the line of entry `name` the name `newName`, every other byte
    // of it kept; false, and nothing changed, when no line names `name`.
    // Throws TAdapterListError, the list unchanged, for a name already
    // listed or one that can't name an entry or stand in a line.
    bool Rename(std::string_view name, const std::string& newName);

    // Gives the line of entry `name` the address and page given, checked
    // as Add checks them ("ADDRESS" or "ADDRESS PAGE" in place of its
    // words after the name), every other byte of the line and the list
    // kept; false, and nothing changed, when no line names `name`. Throws
    // TAdapterListError, the list unchanged, for an unusable address or
    // page. Returns true with the line as it was when it says the same.
    bool ChangeAddress(std::string_view name, const std::string& address, const std::string& pagePath = {});

private:
    void Parse();

    std::string Where;
    std::string Bytes;
    std::vector<TAdapterLine> Lines;
    std::vector<TBadAdapterLine> Bad;
    std::vector<std::pair<std::size_t, std::size_t>> Spans;  // each adapter's line in Bytes: start, end (after "\n")
    std::unordered_map<std::string, std::size_t> ByName;  // name -> index into Lines
};

// Changes the list of `folder` with `edit` under the folder's writer lock
// (the entries' TEntryLock): reads the list (an empty one when the folder
// has none), calls `edit`, and when the text changed replaces the file
// atomically and durably. The errors of reading, of `edit` and of the
// replace ("Cannot change PATH: " and the reason) pass on; the file is
// left as it was then. Returns the list as written.
TAdapterList EditAdapterList(const std::string& folder, const std::function<void(TAdapterList&)>& edit);

// The same for a writer that holds the folder's lock already.
TAdapterList EditAdapterListLocked(const std::string& folder, const std::function<void(TAdapterList&)>& edit);

// EditAdapterList with one Add; returns the adapter added.
TAdapterLine AddAdapter(const std::string& folder, const std::string& name, const std::string& address,
                        const std::string& pagePath = {});

// EditAdapterList with one ChangeAddress; throws TAdapterListError "NAME is
// not in PATH" when no line names it.
void ChangeAdapterAddress(const std::string& folder, const std::string& name, const std::string& address,
                          const std::string& pagePath = {});

// EditAdapterList with one Remove; throws TAdapterListError "NAME is not in
// PATH" when no line names it.
void RemoveAdapter(const std::string& folder, const std::string& name);
