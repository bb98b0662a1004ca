// Setting names on the real page: the size of its kept page, exporting its
// entry as a provisioning profile, and matching two 627-field pages whose
// field numbers all differ by setting name. Skipped without the real page.
// Also what an apply adds for each adapter: a two-setting profile matched
// on the page just read, and the check of the page read back, on the
// simulator's page and the real one.
#include "AdapterPage.h"
#include "compare/FlatProfile.h"
#include "compare/NamedWrite.h"
#include "compare/SettingNames.h"
#include "files/FileReplace.h"
#include "ParsedPage.h"
#include "store/KeptPages.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

const std::string RealPagePath = std::string(DOVRANI_FIXTURES_DIR) + "/adapter-advanced.html";

bool HaveRealPage(benchmark::State& state)
{
    if (std::filesystem::exists(RealPagePath))
        return true;
    state.SkipWithError(("no real adapter page at " + RealPagePath).c_str());
    return false;
}

void KeptPageSize(benchmark::State& state)
{
    if (!HaveRealPage(state))
        return;
    const std::string page = ReadWholeFile(RealPagePath);
    std::size_t size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(size = CompressPage(page).size());
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.counters["kept_bytes"] = static_cast<double>(size);
}
BENCHMARK(KeptPageSize)->Unit(benchmark::kMillisecond);

// The profile alone, from the entry and its page's details.
void ExportProfile(benchmark::State& state)
{
    if (!HaveRealPage(state))
        return;
    const TParsedPage real(ReadWholeFile(RealPagePath));
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteProfile(real.Config.Values, real.Details));
}
BENCHMARK(ExportProfile)->Unit(benchmark::kMillisecond);

// The whole export from disk's forms: the entry's text and the kept page.
void ExportFromKeptPage(benchmark::State& state)
{
    if (!HaveRealPage(state))
        return;
    const TParsedPage real(ReadWholeFile(RealPagePath));
    const std::string entryText = real.Config.SaveToText();
    const std::string kept = CompressPage(real.Config.Data);
    for (auto _ : state) {
        TSipura entry;
        entry.LoadFromText(entryText);
        benchmark::DoNotOptimize(WriteProfile(entry.Values, ReadPageDetails(DecompressPage(kept))));
    }
}
BENCHMARK(ExportFromKeptPage)->Unit(benchmark::kMillisecond);

// The real page against itself with every field renumbered: all 627
// settings match, none by number.
void MatchTwoPagesByName(benchmark::State& state)
{
    if (!HaveRealPage(state))
        return;
    const TParsedPage entry(ReadWholeFile(RealPagePath));
    TParsedPage adapter(ReadWholeFile(RealPagePath));
    for (auto& field : adapter.Config.Values)
        field.Name = "n" + field.Name;
    for (auto& field : adapter.Details.Fields)
        field.Name = "n" + field.Name;
    std::size_t matched = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            matched = MatchByName(entry.Config.Values, entry.Details, adapter.Config.Values, adapter.Details)
                          .Matched.size());
    state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(MatchTwoPagesByName)->Unit(benchmark::kMillisecond);

// A profile of the page's first text setting and first choice, each given
// a value the page doesn't hold.
std::vector<TProfileSetting> TwoSettings(const TParsedPage& page)
{
    const TFieldsByName byName(page.Details, page.Config.Values);
    std::vector<TProfileSetting> two;
    bool text = false, choice = false;
    for (const auto& named : byName.InPageOrder()) {
        const TSipuraProperty& field = page.Config.Values[named.Field];
        if (named.Masked)
            continue;
        if (!field.Options && !text) {
            two.push_back({named.Name, field.Value + "x"});
            text = true;
        } else if (field.Options && field.Options->Count() > 1 && !choice) {
            const auto& items = field.Options->Items;
            two.push_back({named.Name, items[0].Label == field.Value ? items[1].Label : items[0].Label});
            choice = true;
        }
    }
    return two;
}

// Per adapter, as apply does it: the page's details (with `details`), the
// match, the check of the page read back (here the fields written) with its
// page's details (with `details`).
void ApplyMatchOnePage(benchmark::State& state, const std::string& page)
{
    const TParsedPage adapter(page);
    const auto two = TwoSettings(adapter);
    const bool details = state.range(0) != 0;
    std::size_t changes = 0;
    for (auto _ : state) {
        const TPageDetails read = details ? ReadPageDetails(page) : adapter.Details;
        const TNamedWrite plan = PlanNamedWrite(adapter.Config.Values, read, two);
        const TNamedCheck check = CheckNamedWrite(
            plan, plan.Fields, details ? ReadPageDetails(page).MaskedNames() : adapter.Details.MaskedNames());
        changes = plan.Changes.size() + check.DidNotTake.size();
        benchmark::DoNotOptimize(changes);
    }
    state.counters["changes"] = static_cast<double>(changes);
}

void ApplyMatchSimulatorPage(benchmark::State& state)
{
    ApplyMatchOnePage(state, MakeAdapterPage());
}
BENCHMARK(ApplyMatchSimulatorPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void ApplyMatchRealPage(benchmark::State& state)
{
    if (HaveRealPage(state))
        ApplyMatchOnePage(state, ReadWholeFile(RealPagePath));
}
BENCHMARK(ApplyMatchRealPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
