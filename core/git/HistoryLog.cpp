/*
 * Lists the branch's commits newest first, following first parents only. It keeps those whose
 * author time is at or after since and gives each one its body lines with the trailers left out.
 * With an entry file, only commits whose blob for that file differs from their first parent's are
 * kept, and their lines are cut down to that entry's block.
 */
#include "git/HistoryLog.h"

#include "config/Sipura.h"
#include "git/HistoryRepository.h"
#include "text/Printable.h"

#include <map>
#include <string_view>

namespace {

// The message's lines after the first paragraph, trailers left out.
std::vector<std::string> BodyLines(std::string_view message)
{
    // Lines up to the first empty one form the title paragraph. After it, non-empty lines that do
    // not begin with StateTrailer are kept. For "T\n\nb: changed\n  x\n\n" plus a trailer, this
    // yields "b: changed" and "  x".
    std::vector<std::string> lines;
    bool inBody = false;
    while (!message.empty()) {
        const std::size_t end = message.find('\n');
        const std::string_view line = message.substr(0, end);
        if (inBody && !line.empty() && !line.starts_with(StateTrailer))
            lines.emplace_back(line);
        if (line.empty())
            inBody = true;
        if (end == std::string_view::npos)
            break;
        message.remove_prefix(end + 1);
    }
    return lines;
}

// The lines of one entry: its line and the indented ones after it.
std::vector<std::string> EntryLines(const std::vector<std::string>& lines, const std::string& entryFile)
{
    // An unindented line opens or closes the block, depending on whether it starts with this
    // entry's name and ": ". Indented lines follow whichever block is open. So for the lines "a:
    // new", "b: changed", "  s", entry b gets "b: changed" and "  s".
    const std::string name = Printable(entryFile.substr(0, entryFile.size() - EntryExtension.size())) + ": ";
    std::vector<std::string> mine;
    bool inside = false;
    for (const std::string& line : lines) {
        if (!line.starts_with(' '))
            inside = line.starts_with(name);
        if (inside)
            mine.push_back(line);
    }
    return mine;
}

std::optional<git_oid> FileId(const git_commit* commit, const std::string& file)
{
    git_tree* found = nullptr;
    // A tree that cannot be read, or a tree without the name, counts as the file being absent.
    if (git_commit_tree(&found, commit) < 0)
        return std::nullopt;
    const TGitTreePtr tree(found);
    const git_tree_entry* entry = git_tree_entry_byname(found, file.c_str());
    if (!entry)
        return std::nullopt;
    return *git_tree_entry_id(entry);
}

bool SameFile(const std::optional<git_oid>& a, const std::optional<git_oid>& b)
{
    // Two absent files are the same; one absent and one present differ; two present ones compare
    // by id.
    return a.has_value() == b.has_value() && (!a || git_oid_equal(&*a, &*b));
}

} // namespace

std::vector<THistoryLogItem> HistoryLog(const std::string& folder, const std::string& entryFile,
                                        std::chrono::sys_seconds since)
{
    const THistoryRepository repository(HistoryRepositoryPath(folder));
    git_repository* repo = repository.Get();
    std::vector<THistoryLogItem> items;
    const TGitCommitPtr head = repository.Head();
    if (!head)
        return items;
    git_revwalk* walk = nullptr;
    GitCheck(git_revwalk_new(&walk, repo), "Cannot walk the history");
    const TGitRevwalkPtr walker(walk);
    // Topological order with first parents only keeps to the branch's own line of commits.
    git_revwalk_sorting(walk, GIT_SORT_TOPOLOGICAL);
    git_revwalk_simplify_first_parent(walk);
    GitCheck(git_revwalk_push(walk, git_commit_id(head.get())), "Cannot walk the history");
    for (git_oid id; git_revwalk_next(&id, walk) == 0;) {
        git_commit* found = nullptr;
        GitCheck(git_commit_lookup(&found, repo, &id), "Cannot read commit " + GitIdText(id));
        const TGitCommitPtr commit(found);
        const auto read = std::chrono::sys_seconds(std::chrono::seconds(git_commit_author(found)->when.time));
        // The scan goes on rather than stopping, since author times along the line need not fall
        // steadily.
        if (read < since)
            continue;
        const std::vector<std::string> lines = BodyLines(git_commit_message(found) ? git_commit_message(found) : "");
        THistoryLogItem item{GitIdText(id), read, git_commit_summary(found) ? git_commit_summary(found) : "", lines};
        if (!entryFile.empty()) {
            git_commit* parentFound = nullptr;
            std::optional<git_oid> before;
            // A root commit has no parent, so a file present in it counts as changed there.
            if (git_commit_parentcount(found) > 0 && git_commit_parent(&parentFound, found, 0) == 0) {
                const TGitCommitPtr parent(parentFound);
                before = FileId(parentFound, entryFile);
            }
            if (SameFile(before, FileId(found, entryFile)))
                continue;
            item.Lines = EntryLines(lines, entryFile);
        }
        items.push_back(std::move(item));
    }
    return items;
}
