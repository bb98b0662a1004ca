// What a write to the adapter will do and what it did, for the window and
// the command line alike: the preview of an entry against the adapter's
// page before the write, and the check of the page read back after it (the
// adapter may restart: the read is tried again until it gives settings or
// the time allowed has passed).
#pragma once

#include "compare/FieldComparison.h"
#include "compare/PageDetails.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TSendPreview {
    TFieldComparison Comparison;  // the adapter now (left) and the entry (right), with the page's captions
    TPageDetails Details;
    std::size_t EntryFields = 0;
    std::size_t AdapterFields = 0;
    std::size_t Shared = 0;  // the entry's fields the adapter has
    bool OtherModel = false;
    // Every setting of the entry is on the adapter with the same value.
    bool AlreadyThere() const { return EntryFields > 0 && Shared == EntryFields && Comparison.Changed == 0; }
};

// Under this share of the entry's settings on the adapter, the entry is taken
// to be for another model.
constexpr double SameModelShare = 0.9;

// The preview of writing `entry` to the adapter that gave `page`.
TSendPreview PreviewSend(const std::string& page, const TSipuraValues& entry);
// The same of an adapter whose page was read as `adapter` and `details`.
TSendPreview PreviewSend(const TSipuraValues& adapter, const TPageDetails& details, const TSipuraValues& entry);

struct TWriteCheck {
    std::size_t Checked = 0;               // settings on both sides whose values could be compared
    std::vector<TCompareRow> DidNotTake;  // the adapter's value (left) is not the one written (right)
    std::size_t Masked = 0;                // settings set that the page shows masked: set, not checked
};

// What `readBack`, the comparison of the page read back (left) with the
// fields written (right), says of the write: masked settings and those on
// one side only are not checked. Every check after a write comes here: a
// whole entry written, a few settings by name, a profile on many adapters.
TWriteCheck CheckWrite(const TFieldComparison& readBack);

// What a read-back page says of the entry just written; with the entry's
// fields `written`, also how many masked settings it set: those holding a
// value, other than the asterisks (or the empty value) a page shows for a
// password it keeps to itself.
TWriteCheck CheckSend(const TSendPreview& readBack);
TWriteCheck CheckSend(const TSendPreview& readBack, const TSipuraValues& written);

// "; 2 settings set, not checked (masked)" for the masked settings a write
// set; empty when it set none.
std::string MaskedText(const TWriteCheck& check);

// What a check in which every setting took says: "All 4 settings took" ("The
// 1 setting took", "No setting could be checked") and MaskedText.
std::string AllTookText(const TWriteCheck& check);

// The lines listing the settings that did not take, at most `shown` of them;
// names and values escaped as Printable escapes them, line breaks too.
std::string DidNotTakeText(const TWriteCheck& check, std::size_t shown = 10);

// How the check after a write reaches the adapter.
struct TReadBackWays {
    // Reads the page within `left`; none when it could not be read this
    // time. Throws to end the check (a cancel).
    std::function<std::optional<std::string>(std::chrono::milliseconds left)> Fetch;
    // Waits `span` before the next try. Throws to end the check.
    std::function<void(std::chrono::milliseconds span)> Wait;
    // After a failed read: no further read can succeed (no login).
    std::function<bool()> GaveUp;
};

// The adapter's page, scanned (the page itself in `Data`), once it gives one
// with settings: a restarting adapter may show a page without any first.
// None when the time ran out or the reads gave up. Every read after a write
// comes here: a whole entry written, a profile's settings on many adapters.
std::optional<TSipura> ReadBackPage(std::chrono::steady_clock::time_point deadline, const TReadBackWays& ways);

// The adapter's page compared with `entry` once it gives one with settings;
// none when the time ran out or the reads gave up.
std::optional<TSendPreview> ReadBackAfterWrite(const TSipuraValues& entry,
                                               std::chrono::steady_clock::time_point deadline,
                                               const TReadBackWays& ways);
