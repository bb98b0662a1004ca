// Throughput of the scanner, the entry files and the upload body on a page
// of the adapter's shape (1x is about the real page's size) and on a page a
// hundred times larger; the real page too where it is at hand. Then the
// comparison of two configurations and reading a page's captions.
#include "AdapterPage.h"
#include "compare/FieldComparison.h"
#include "compare/PageDetails.h"
#include "device/CookieJar.h"
#include "config/Sipura.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <vector>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string RealPage()
{
    std::ifstream in(std::string(DOVRANI_FIXTURES_DIR) + "/adapter-advanced.html", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The page for a benchmark argument: 0 is the real page, n the generated
// page of n copies.
const std::string& Page(int copies)
{
    static std::map<int, std::string> pages;
    auto& page = pages[copies];
    if (page.empty())
        page = copies == 0 ? RealPage() : MakeAdapterPage(copies);
    return page;
}

bool Prepare(benchmark::State& state, TSipura& sipura)
{
    sipura.Data = Page(static_cast<int>(state.range(0)));
    if (sipura.Data.empty()) {
        state.SkipWithError("no real adapter page at hand");
        return false;
    }
    sipura.ParsePage();
    return true;
}

std::string EntryPath()
{
    return (fs::temp_directory_path() / ("dovrani-bench-" + std::to_string(::getpid()) + ".Sipura")).string();
}

void BM_ParsePage(benchmark::State& state)
{
    TSipura sipura;
    if (!Prepare(state, sipura))
        return;
    for (auto _ : state) {
        sipura.ParsePage();
        benchmark::DoNotOptimize(sipura.Values.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sipura.Data.size()));
}

void BM_SaveToFile(benchmark::State& state)
{
    TSipura sipura;
    if (!Prepare(state, sipura))
        return;
    const auto path = EntryPath();
    for (auto _ : state)
        sipura.SaveToFile(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
    fs::remove(path);
}

void BM_LoadFromFile(benchmark::State& state)
{
    TSipura sipura;
    if (!Prepare(state, sipura))
        return;
    const auto path = EntryPath();
    sipura.SaveToFile(path);
    for (auto _ : state) {
        sipura.LoadFromFile(path);
        benchmark::DoNotOptimize(sipura.Values.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
    fs::remove(path);
}

void BM_BuildPostData(benchmark::State& state)
{
    TSipura sipura;
    if (!Prepare(state, sipura))
        return;
    std::size_t size = 0;
    for (auto _ : state) {
        auto body = sipura.BuildPostData();
        size = body.size();
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// An entry against the page it came from, a tenth of its values changed.
void BM_CompareFields(benchmark::State& state)
{
    TSipura sipura;
    if (!Prepare(state, sipura))
        return;
    const TNameSet masked = ReadPageDetails(sipura.Data).MaskedNames();
    TSipuraValues entry = sipura.Values;
    for (std::size_t i = 0; i < entry.Count(); i += 10)
        entry[i].Value += "x";
    for (auto _ : state) {
        auto comparison = CompareFields(entry, sipura.Values, masked);
        benchmark::DoNotOptimize(comparison.Changed);
    }
    state.counters["fields"] = static_cast<double>(entry.Count());
}

void BM_ReadPageDetails(benchmark::State& state)
{
    TSipura sipura;
    if (!Prepare(state, sipura))
        return;
    for (auto _ : state) {
        auto details = ReadPageDetails(sipura);
        benchmark::DoNotOptimize(details.Fields.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sipura.Data.size()));
}

// A flood of distinct cookies from one host, as a hostile answer sends
// them, and the Cookie line of the next request.
void BM_CookieFlood(benchmark::State& state)
{
    std::vector<std::string> values;
    for (int i = 0; i < state.range(0); ++i)
        values.push_back("c" + std::to_string(i) + "=value; path=/");
    const auto now = TCookieJar::TClock::now();
    for (auto _ : state) {
        TCookieJar jar;
        for (const auto& value : values)
            jar.Store("adapter", value, now);
        benchmark::DoNotOptimize(jar.Header("adapter", "/admin/advanced", now));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CookieFlood)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParsePage)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadFromFile)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BuildPostData)->Arg(0)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CompareFields)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadPageDetails)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
