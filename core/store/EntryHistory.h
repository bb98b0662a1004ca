// The history of an entry: one record for each state the entry took (and
// for its renames and deletions), saying when the content was read, what
// made it and from which adapter. Kept as one text file in the entry's
// versions folder, beside its versions and pages:
//
//   Versions/Home.Sipura/History
//
// One record a line, fields parted by one space, each line ended by "\n":
//
//   KEPT READ CAUSE STATE BEFORE BEFORE-STATE ADDRESS MAC NOTE
//
//   KEPT          when the record was written, ISO 8601 UTC ("2026-12-16T02:00:07Z")
//   READ          when the adapter answered with this content, ISO 8601 UTC
//                 (for an import: when it was made; a restore and a bring
//                 back carry the read time of the state they took back)
//   CAUSE         backup, refresh, create, apply, read-back (the read after
//                 a write), restore, bring-back, import, upgrade, rename,
//                 delete
//   STATE         the content the entry took: 16 hex digits of its 64-bit
//                 FNV-1a hash; "-" for a rename or a delete (no new content)
//   BEFORE        the version file the content the entry held before was
//                 kept as; "-" when none was kept
//   BEFORE-STATE  the hash of that content, as STATE
//   ADDRESS, MAC  the adapter's address and MAC address; "-" when unknown
//   NOTE          restore and bring-back: the version taken back; rename:
//                 the entry file's name before
//
// "-" stands for an empty field. Bytes outside "!" to "~", "%" itself and
// a field that would read "-" are written as "%" and two hex digits. A line
// without its "\n" (a write cut short) counts for nothing and is cut off by
// the next writer; lines that can't be read are skipped; fields added after
// these nine are ignored. Records are appended in the order things
// happened, under the entry's lock, after the content they tell of.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What made an entry take a state.
enum class TKeptCause { Backup, Refresh, Create, Apply, ReadBack, Restore, BringBack, Import, Upgrade, Rename, Delete };

// The word of a cause in the history file and in JSON ("read-back").
std::string_view CauseWord(TKeptCause cause);
// The cause a word names; none for another word.
std::optional<TKeptCause> CauseOfWord(std::string_view word);

// Where a state came from, as the caller that keeps it knows: why, when the
// adapter answered, and which adapter.
struct TStateSource {
    TKeptCause Cause = TKeptCause::Refresh;
    std::chrono::sys_seconds Read{};  // when the content was read (UTC)
    std::string Address;              // empty when not from an adapter
    std::string Mac;                  // empty where unknown
    // When the entry took the state: now, unless the state is brought back
    // from elsewhere with the time it was first taken (a folder rebuilt
    // from its history repository).
    std::optional<std::chrono::sys_seconds> Kept;

    // A source read now.
    static TStateSource Now(TKeptCause cause, std::string address = {}, std::string mac = {});
};

// One line of the history file.
struct THistoryRecord {
    std::chrono::sys_seconds Kept{};
    std::optional<std::chrono::sys_seconds> Read;
    std::string Cause;        // the word as written (an unknown one is kept as it is)
    std::string State;        // hash of the content taken; empty for a rename or delete
    std::string Before;       // version file of the content before; empty when none was kept
    std::string BeforeState;  // its hash
    std::string Address;
    std::string Mac;
    std::string Note;
};

// The file name of the history in an entry's versions folder.
inline constexpr std::string_view HistoryFile = "History";

// The hash of an entry's content as STATE writes it.
std::string ContentHash(std::string_view content);

// ISO 8601 UTC ("2026-12-16T02:00:07Z"), and back (none for other text).
std::string HistoryTime(std::chrono::sys_seconds time);
std::optional<std::chrono::sys_seconds> ParseHistoryTime(std::string_view text);

// One field as a record writes it (escaped as above), and read back (none
// for a malformed one).
std::string HistoryField(std::string_view value);
std::optional<std::string> ReadHistoryField(std::string_view text);

// One record as a line (with its "\n"), and a line (without) read back.
std::string FormatRecord(const THistoryRecord& record);
std::optional<THistoryRecord> ParseRecord(std::string_view line);

// The records of the history file `path`, oldest first; none when there is
// no file. A cut last line and lines that can't be read are left out.
// Throws "Cannot open file <path>: <reason>" when it can't be read.
std::vector<THistoryRecord> ReadHistory(const std::string& path);

// Appends `record` to the history file `path` and syncs it, for a writer
// that holds the entry's lock; a cut last line left by a writer that died
// is cut off first. Throws "Cannot write the history <path>: <reason>".
void AppendHistory(const std::string& path, const THistoryRecord& record);
