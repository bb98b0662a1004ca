#include "compare/WriteCheck.h"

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
    preview.Shared = preview.EntryFields - preview.Comparison.OnlyRight;
    // An empty entry sets nothing, on any model.
    preview.OtherModel = preview.EntryFields > 0
        && static_cast<double>(preview.Shared) < SameModelShare * static_cast<double>(preview.EntryFields);
    return preview;
}

TSendCheck CheckSend(const TSendPreview& readBack)
{
    TSendCheck check;
    for (const TCompareRow& row : readBack.Comparison.Rows) {
        if (row.Masked || row.LeftIndex == TCompareRow::NoIndex || row.RightIndex == TCompareRow::NoIndex)
            continue;
        ++check.Checked;
        if (row.State == TCompareState::Changed)
            check.DidNotTake.push_back(row);
    }
    return check;
}

namespace {

std::string Quoted(const std::string& value)
{
    return "\"" + value + "\"";
}

// How long to wait before reading again when the adapter gave no page.
constexpr std::chrono::milliseconds RetryPause{1000};

}  // namespace

std::string DidNotTakeText(const TSendCheck& check, std::size_t shown)
{
    std::string text;
    const std::size_t listed = std::min(shown, check.DidNotTake.size());
    for (std::size_t i = 0; i < listed; ++i) {
        const TCompareRow& row = check.DidNotTake[i];
        if (!text.empty())
            text += "\n";
        text += row.Caption.empty() || row.Caption == row.Name ? row.Name : row.Caption + " (" + row.Name + ")";
        text += ": the adapter has " + Quoted(row.Left) + ", the entry " + Quoted(row.Right);
    }
    if (check.DidNotTake.size() > listed)
        text += "\nand " + std::to_string(check.DidNotTake.size() - listed) + " more";
    return text;
}

std::optional<TSendPreview> ReadBackAfterWrite(const TSipuraValues& entry,
                                               std::chrono::steady_clock::time_point deadline,
                                               const TReadBackWays& ways)
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    for (;;) {
        const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= milliseconds::zero())
            return std::nullopt;
        const std::optional<std::string> page = ways.Fetch(left);
        if (!page && ways.GaveUp && ways.GaveUp())
            return std::nullopt;
        if (page && !page->empty()) {
            TSendPreview readBack = PreviewSend(*page, entry);
            // A page without settings is no configuration yet: a restarting
            // adapter may show one.
            if (readBack.AdapterFields > 0)
                return readBack;
        }
        const auto pause =
            std::min(RetryPause, duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (pause > milliseconds::zero())
            ways.Wait(pause);
    }
}
