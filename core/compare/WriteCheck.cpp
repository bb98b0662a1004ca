/*
 * Builds the comparison shown before a write and checks the page read back after it. PreviewSend
 * scans an adapter page and compares its values with an entry, using the page's masked names and
 * captions. It also judges from the shared share whether the entry is for another model. After the
 * write, ReadBackPage polls through the caller's TReadBackWays until a page with settings arrives
 * or the deadline passes. ReadBackAfterWrite turns that page into a new preview, CheckSend and
 * CheckWrite count which compared settings took, and the text functions phrase the result.
 */
#include "compare/WriteCheck.h"

#include "text/Counted.h"
#include "text/Printable.h"

#include <algorithm>

TSendPreview PreviewSend(const std::string& page, const TSipuraValues& entry)
{
    TSipura adapter;
    adapter.Data = page;
    adapter.ParsePage();
    return PreviewSend(adapter.Values, ReadPageDetails(adapter), entry);
}

TSendPreview PreviewSend(const TSipuraValues& adapter, const TPageDetails& details, const TSipuraValues& entry)
{
    TSendPreview preview;
    preview.Details = details;
    preview.Comparison = CompareFields(adapter, entry, preview.Details.MaskedNames());
    AddCaptions(preview.Comparison, preview.Details);
    preview.EntryFields = entry.Count();
    preview.AdapterFields = adapter.Count();
    // OnlyRight counts the entry's fields the adapter lacks. With 100 entry fields and 8 missing,
    // Shared is 92, which is not under 0.9 × 100 = 90, so OtherModel stays false; 12 missing would
    // make it true.
    preview.Shared = preview.EntryFields - preview.Comparison.OnlyRight;
    // An empty entry sets nothing, on any model.
    preview.OtherModel = preview.EntryFields > 0
        && static_cast<double>(preview.Shared) < SameModelShare * static_cast<double>(preview.EntryFields);
    return preview;
}

TWriteCheck CheckWrite(const TFieldComparison& readBack)
{
    TWriteCheck check;
    for (const TCompareRow& row : readBack.Rows) {
        // A row without both indices is on one side only, or is a by-name row left out or not
        // unique. A masked row can't be compared because the page hides its value.
        if (row.Masked || row.LeftIndex == TCompareRow::NoIndex || row.RightIndex == TCompareRow::NoIndex)
            continue;
        ++check.Checked;
        if (row.State == TCompareState::Changed)
            check.DidNotTake.push_back(row);
    }
    return check;
}

TWriteCheck CheckSend(const TSendPreview& readBack)
{
    return CheckWrite(readBack.Comparison);
}

TWriteCheck CheckSend(const TSendPreview& readBack, const TSipuraValues& written)
{
    TWriteCheck check = CheckWrite(readBack.Comparison);
    for (const TCompareRow& row : readBack.Comparison.Rows)
        if (row.Masked && row.LeftIndex != TCompareRow::NoIndex && row.RightIndex != TCompareRow::NoIndex
            && !written[row.RightIndex].Value.empty() && !IsMaskedValue(written[row.RightIndex].Value))
            ++check.Masked;
    return check;
}

namespace {

std::string Quoted(const std::string& value)
{
    return "\"" + Printable(value) + "\"";
}

// How long to wait before reading again when the adapter gave no page.
constexpr std::chrono::milliseconds RetryPause{1000};

}  // namespace

std::string MaskedText(const TWriteCheck& check)
{
    // Masked settings are set, but what they hold can't be read back.
    return check.Masked == 0 ? "" : "; " + Counted(check.Masked, "setting") + " set, not checked (masked)";
}

std::string AllTookText(const TWriteCheck& check)
{
    const std::string took = check.Checked == 0 ? "No setting could be checked"
                             : check.Checked == 1 ? "The 1 setting took"
                                                  : "All " + Counted(check.Checked, "setting") + " took";
    return took + MaskedText(check);
}

std::string DidNotTakeText(const TWriteCheck& check, std::size_t shown)
{
    std::string text;
    const std::size_t listed = std::min(shown, check.DidNotTake.size());
    for (std::size_t i = 0; i < listed; ++i) {
        const TCompareRow& row = check.DidNotTake[i];
        if (!text.empty())
            text += "\n";
        // The caption comes first with the name in brackets, as in "Proxy (x)", only when it
        // differs from the name.
        text += row.Caption.empty() || row.Caption == row.Name ? Printable(row.Name)
                                                              : Printable(row.Caption) + " (" + Printable(row.Name) + ")";
        text += ": the adapter has " + Quoted(row.Left) + ", the entry " + Quoted(row.Right);
    }
    // With 13 rows and shown 10, the ten lines are followed by "and 3 more".
    if (check.DidNotTake.size() > listed)
        text += "\nand " + std::to_string(check.DidNotTake.size() - listed) + " more";
    return text;
}

std::optional<TSipura> ReadBackPage(std::chrono::steady_clock::time_point deadline, const TReadBackWays& ways)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remaining time is recomputed on each pass, so every Fetch gets only what is left
        // before the deadline.
        if (left <= milliseconds::zero())
            return std::nullopt;
        std::optional<std::string> page = ways.Fetch(left);
        // GaveUp is optional and is asked only after a failed read. An empty function means reads
        // are retried until the deadline.
        if (!page && ways.GaveUp && ways.GaveUp())
            return std::nullopt;
        if (page && !page->empty()) {
            TSipura readBack;
            readBack.Data = std::move(*page);
            readBack.ParsePage();
            // A page without settings is no configuration yet.
            if (readBack.Values.Count() > 0)
                return readBack;
        }
        // The pause is capped at the time left, so the last wait never runs past the deadline. At
        // zero, the next pass returns none.
        const auto pause =
            std::min(RetryPause, duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (pause > milliseconds::zero())
            ways.Wait(pause);
    }
}

std::optional<TSendPreview> ReadBackAfterWrite(const TSipuraValues& entry,
                                               std::chrono::steady_clock::time_point deadline,
                                               const TReadBackWays& ways)
{
    std::optional<TSipura> page = ReadBackPage(deadline, ways);
    if (!page)
        return std::nullopt;
    return PreviewSend(page->Values, ReadPageDetails(*page), entry);
}
