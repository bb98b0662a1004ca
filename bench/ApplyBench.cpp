// dovrani-cli apply of a two-setting profile to many simulated adapters on
// loopback, each answering after 100 ms: one simulator process stands for
// all of them. Every adapter is read, read again, written once and read back; the
// simulator leaves the two settings as they were (--ignore), so that every
// adapter of every run has them to change (each then reports that they did
// not take, and the command ends with status 1). Prints the time with
// --jobs 1 and --jobs 32 side by side.
//
//   apply_bench [ADAPTERS [FOLDER]]   (default 200, in the temporary folder)
#include "AdapterPage.h"
#include "CliProcess.h"
#include "SimulatorProcess.h"
#include "compare/SettingNames.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TTwoSettings {
    std::string Profile;
    std::string TextField, ChoiceField;  // their field numbers
};

// The simulator's first text setting and first choice, each given a value
// it doesn't hold.
TTwoSettings PickTwoSettings()
{
    TSipura page;
    page.Data = RenderAdapterPage(MakeAdapterFields());
    page.ParsePage();
    const TPageDetails details = ReadPageDetails(page);
    const TSettingNames names = NameSettings(details);
    const auto fields = FieldsOnPage(details, page.Values);
    TTwoSettings two;
    std::string text, choice;
    for (std::size_t i = 0; i < names.Names.size(); ++i) {
        if (names.Names[i].empty() || fields[i] == NoField || details.Fields[i].Masked)
            continue;
        const TSipuraProperty& field = page.Values[fields[i]];
        if (!field.Options && text.empty()) {
            two.TextField = field.Name;
            text = "<" + names.Names[i] + ">bench.example</" + names.Names[i] + ">";
        } else if (field.Options && field.Options->Count() > 1 && choice.empty()) {
            two.ChoiceField = field.Name;
            const auto& items = field.Options->Items;
            const std::string& label = items[0].Label == field.Value ? items[1].Label : items[0].Label;
            choice = "<" + names.Names[i] + ">" + label + "</" + names.Names[i] + ">";
        }
    }
    two.Profile = "<flat-profile>\n  " + text + "\n  " + choice + "\n</flat-profile>\n";
    return two;
}

double Apply(const fs::path& folder, int jobs)
{
    auto start = std::chrono::steady_clock::now();
    TCliResult result = RunCli(DOVRANI_CLI, {"apply", "two.xml", "--yes", "--jobs", std::to_string(jobs)},
                               folder.string(), {{"DOVRANI_PASSWORD", ""}});
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Status 1: the simulator ignores the two settings.
    if (result.Status != 1 || result.Out.find(" 0 unchanged; ") == std::string::npos) {
        std::fprintf(stderr, "apply failed (%d): %s%s", result.Status, result.Out.c_str(), result.Err.c_str());
        std::exit(1);
    }
    return took.count();
}

} // namespace

int main(int argc, char** argv)
{
    const int adapters = argc > 1 ? std::atoi(argv[1]) : 200;
    const fs::path base = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
    const fs::path folder = base / ("dovrani-apply-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const TTwoSettings two = PickTwoSettings();
    std::ofstream(folder / "two.xml") << two.Profile;
    {
        TSimulatorProcess simulator(DOVRANI_SIMULATOR,
                                    {"--delay", "100", "--ignore", two.TextField, "--ignore", two.ChoiceField});
        {
            std::ofstream list(folder / "Adapters.list");
            for (int i = 0; i < adapters; ++i)
                list << "adapter" << i << " " << simulator.Address() << "\n";
        }
        std::printf("apply of a two-setting profile to %d adapters answering after 100 ms (one simulator on "
                    "loopback), entries in %s\n",
                    adapters, base.c_str());
        const double one = Apply(folder, 1);
        const double many = Apply(folder, 32);
        std::printf("  --jobs 1:  %7.2f s  (%.0f ms an adapter)\n", one, one * 1000 / adapters);
        std::printf("  --jobs 32: %7.2f s\n", many);
        std::printf("  speed-up:  %7.1fx (goal 20x)\n", one / many);
    }
    fs::remove_all(folder);
    return 0;
}
