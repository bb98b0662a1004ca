// changes: what changed in the entries' histories in a period, newest
// first, setting by setting.
#include "Arguments.h"
#include "ChangeReport.h"
#include "CliError.h"
#include "Commands.h"
#include "Entries.h"
#include "store/EntryHistory.h"
#include "store/StateNames.h"

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The entry files of `folder`: its files named NAME.Sipura, and the
// entries whose versions are kept (deleted ones too).
std::vector<std::string> EntryFilesOf(const std::string& folder)
{
    // The set drops an entry found both in the folder and among the kept versions, and yields the
    // names sorted.
    std::set<std::string> files;
    for (const std::string& where : {folder, folder + "/" + std::string(VersionsFolder)}) {
        DIR* listing = ::opendir(where.c_str());
        // A folder that can't be opened, such as an absent versions folder, adds nothing.
        if (!listing)
            continue;
        while (const dirent* item = ::readdir(listing)) {
            const std::string name = item->d_name;
            // Hidden names and a name that is only the extension are skipped.
            if (name.size() > EntryExtension.size() && name.ends_with(EntryExtension) && name[0] != '.')
                files.insert(name);
        }
        ::closedir(listing);
    }
    return {files.begin(), files.end()};
}

} // namespace

std::chrono::sys_seconds SinceOption(const std::optional<std::string>& text)
{
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    if (!text)
        return now - hours(24);
    // Tried in order: a local date or moment, then a UTC time, then a span.
    if (const auto moment = LocalMoment(*text, false))
        return *moment;
    if (const auto utc = ParseHistoryTime(*text))
        return *utc;
    // A span is 1 to 6 digits then h or d, so stol can't overflow; "36h" gives now minus 36 hours,
    // "7d" now minus 168 hours.
    if (text->size() >= 2 && text->size() < 8 && (text->back() == 'h' || text->back() == 'd')
        && std::all_of(text->begin(), text->end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
        const long count = std::stol(text->substr(0, text->size() - 1));
        return now - hours(text->back() == 'h' ? count : count * 24);
    }
    throw UsageError("--since takes a date (2026-12-16), a local time (2026-12-16T02:30), a UTC time "
                     "(2026-12-16T02:00:00Z) or a span (36h, 7d): " + *text);
}

int RunChanges(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json"}, {"--since", "--dir"});
    if (arguments.Has("--help"))
        return ShowHelp(ChangesHelp);
    const std::string folder = arguments.Value("--dir").value_or(".");
    const auto since = SinceOption(arguments.Value("--since"));
    const bool json = arguments.Has("--json");

    std::vector<std::string> files;
    for (const auto& name : arguments.AllOperands()) {
        CheckEntryName(name);
        files.push_back(name + std::string(EntryExtension));
    }
    // No operands means every entry of the folder.
    if (files.empty())
        files = EntryFilesOf(folder);

    // The entries are read a few at a time, one thread per processor.
    const std::size_t workers =
        std::max<std::size_t>(1, std::min<std::size_t>(std::thread::hardware_concurrency(), files.size()));
    std::vector<std::vector<TEntryChange>> found(files.size());
    std::vector<std::exception_ptr> failed(workers);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            try {
                // The atomic counter hands each index to exactly one worker, and each result lands
                // in its own slot of found.
                for (std::size_t i; (i = next++) < files.size();)
                    found[i] = EntryChanges(folder, files[i], since);
            } catch (...) {
                failed[w] = std::current_exception();
                // Setting next to the end stops every worker from taking another file once one has
                // failed.
                next = files.size();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Only after all threads have joined is the first stored failure, in worker order, rethrown.
    for (const auto& failure : failed)
        if (failure)
            std::rethrow_exception(failure);
    std::vector<TEntryChange> changes;
    for (auto& ofEntry : found)
        changes.insert(changes.end(), std::make_move_iterator(ofEntry.begin()), std::make_move_iterator(ofEntry.end()));
    // Newest kept first; the stable sort leaves equal times in file order.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TEntryChange& a, const TEntryChange& b) { return a.State.Since > b.State.Since; });
    // JSON output prints nothing at all when there are no changes.
    if (!json && changes.empty())
        std::cout << "No changes since " << HistoryTime(since) << ".\n";
    for (const auto& change : changes)
        std::cout << (json ? ChangeJson(change) + "\n" : ChangeText(change));
    return ExitOk;
}
