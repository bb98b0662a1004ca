// history: the folder's git repository (History.git): made, pushed, a
// folder brought back from it, its commits listed. The commits themselves
// are made by the commands that keep states (HistoryStep.*).
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Entries.h"
#include "HistoryStep.h"
#include "JsonText.h"
#include "config/Sipura.h"
#include "fleet/EntryRename.h"
#include "git/HistoryLog.h"
#include "git/HistoryPush.h"
#include "git/HistoryRepository.h"
#include "git/HistoryRestore.h"
#include "store/EntryHistory.h"
#include "text/Counted.h"
#include "text/Printable.h"

#include <iostream>

namespace {

// An absent --dir means the working directory; a --dir that is given but empty is a usage error
// rather than a fallback to ".".
std::string FolderOf(const TArguments& arguments)
{
    const auto folder = arguments.Value("--dir");
    if (folder && folder->empty())
        throw UsageError("--dir needs a folder");
    return folder.value_or(".");
}

// Builds one JSON object by hand: remote is null when the history has none, and error is null when
// the push succeeded. When the push threw, pushed is still a default THistoryPush.
std::string PushJson(const THistoryPush& pushed, const std::string& error)
{
    return "{\"remote\":" + (pushed.HasRemote ? JsonString(pushed.Remote) : std::string("null"))
           + ",\"pushed\":" + std::to_string(pushed.Pushed) + ",\"error\":" + (error.empty() ? "null" : JsonString(error))
           + "}";
}

// Pushes and tells; the exit status of a push.
int PushAndTell(const std::string& folder, bool json)
{
    THistoryPush pushed;
    std::string error;
    try {
        pushed = PushHistory(folder);
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The JSON record is printed before the error is checked, so a script gets it even when the
    // push fails, while the message also goes to standard error.
    if (json)
        std::cout << PushJson(pushed, error) << std::endl;
    if (!error.empty()) {
        std::cerr << "dovrani-cli: " << Printable(error) << std::endl;
        return ExitFailed;
    }
    // In JSON mode nothing else goes to standard output.
    if (json)
        return ExitOk;
    if (!pushed.HasRemote)
        std::cout << "The history has no remote (history init --remote URL names one)" << std::endl;
    else if (pushed.Pushed == 0)
        std::cout << "Nothing waits: " << Printable(pushed.Remote) << " has every commit" << std::endl;
    else
        std::cout << Counted(pushed.Pushed, "commit") << " pushed to " << Printable(pushed.Remote) << std::endl;
    return ExitOk;
}

int RunInit(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", NoPushOption}, {"--dir", "--remote"});
    if (arguments.Has("--help"))
        return ShowHelp(HistoryHelp);
    arguments.Operands(0, "dovrani-cli history init [--dir DIR] [--remote URL] [--no-push]");
    const std::string folder = FolderOf(arguments);
    const auto remote = arguments.Value("--remote");
    if (remote && remote->empty())
        throw UsageError("--remote needs a URL");
    RecoverFolder(folder);
    // A failure to make the repository is a local error (ExitLocal), not an adapter failure.
    try {
        InitHistory(folder, remote);
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
    std::cout << "History started in " << Printable(HistoryRepositoryPath(folder)) << std::endl;
    // Pushing right away needs both a remote and no --no-push; the push's status becomes the
    // command's status.
    if (remote && !arguments.Has(NoPushOption))
        return PushAndTell(folder, false);
    return ExitOk;
}

int RunPush(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json"}, {"--dir"});
    if (arguments.Has("--help"))
        return ShowHelp(HistoryHelp);
    arguments.Operands(0, "dovrani-cli history push [--dir DIR] [--json]");
    const std::string folder = FolderOf(arguments);
    // Without a repository there is nothing to push; this is reported as a local error before any
    // push is tried.
    if (!HasHistoryRepository(folder))
        throw TCliError(ExitLocal, "no history repository in " + folder + " (dovrani-cli history init makes one)");
    return PushAndTell(folder, arguments.Has("--json"));
}

int RunRestore(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help"}, {"--dir"});
    if (arguments.Has("--help"))
        return ShowHelp(HistoryHelp);
    const auto& operands = arguments.Operands(1, "dovrani-cli history restore REPOSITORY --dir NEW-DIR");
    // FolderOf is not used here: restoring needs a new folder named explicitly, so the default "."
    // is not allowed.
    const auto folder = arguments.Value("--dir");
    if (!folder || folder->empty())
        throw UsageError("--dir NEW-DIR is needed: the folder to bring back into");
    THistoryRestore restored;
    try {
        restored = RestoreHistory(operands[0], *folder);
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
    std::cout << "Brought back " << (restored.Entries == 1 ? std::string("1 entry") : std::to_string(restored.Entries) + " entries") << " with " << Counted(restored.States, "state")
              << " from " << Counted(restored.Commits, "commit") << " into " << Printable(*folder) << std::endl;
    return ExitOk;
}

int RunLog(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json"}, {"--dir", "--since"});
    if (arguments.Has("--help"))
        return ShowHelp(HistoryHelp);
    const auto& operands = arguments.AllOperands();
    if (operands.size() > 1)
        throw UsageError("usage: dovrani-cli history log [NAME] [--dir DIR] [--since WHEN] [--json]");
    std::string entryFile;
    // NAME is checked like any entry name, then passed to HistoryLog as the file NAME plus
    // EntryExtension; with no operand, the empty string is passed.
    if (!operands.empty()) {
        CheckEntryName(operands[0]);
        entryFile = operands[0] + std::string(EntryExtension);
    }
    const std::string folder = FolderOf(arguments);
    const auto sinceText = arguments.Value("--since");
    // Without --since, a default-constructed sys_seconds (the clock's epoch) is passed.
    const auto since = sinceText ? SinceOption(sinceText) : std::chrono::sys_seconds{};
    if (!HasHistoryRepository(folder))
        throw TCliError(ExitLocal, "no history repository in " + folder + " (dovrani-cli history init makes one)");
    const bool json = arguments.Has("--json");
    std::string out;
    for (const auto& item : HistoryLog(folder, entryFile, since)) {
        // In JSON mode each commit is one line holding a whole JSON object, not an element of a
        // single array.
        if (json) {
            std::string lines;
            for (const auto& line : item.Lines)
                lines += (lines.empty() ? "" : ",") + JsonString(line);
            out += "{\"commit\":" + JsonString(item.Id) + ",\"read\":" + JsonString(HistoryTime(item.Read))
                   + ",\"title\":" + JsonString(item.Title) + ",\"lines\":[" + lines + "]}\n";
            continue;
        }
        // Text mode prints the time, the first 12 characters of the commit id and the title, then
        // each line of the commit indented by four spaces.
        out += HistoryTime(item.Read) + "  " + item.Id.substr(0, 12) + "  " + Printable(item.Title) + "\n";
        for (const auto& line : item.Lines)
            out += "    " + Printable(line) + "\n";
    }
    // The whole log is built first and written at once, so an exception from HistoryLog prints
    // nothing.
    std::cout << out << std::flush;
    return ExitOk;
}

} // namespace

int RunHistory(const std::vector<std::string>& words)
{
    // The first word picks the subcommand and the rest is passed on. With no words, both sub and
    // rest are empty, which ends in the usage error below.
    const std::string sub = words.empty() ? "" : words[0];
    const std::vector<std::string> rest(words.begin() + (words.empty() ? 0 : 1), words.end());
    // Help is recognized only as the first word here; after a subcommand, --help is handled by
    // that subcommand's own options.
    if (sub == "--help" || sub == "-h")
        return ShowHelp(HistoryHelp);
    if (sub == "init")
        return RunInit(rest);
    if (sub == "push")
        return RunPush(rest);
    if (sub == "restore")
        return RunRestore(rest);
    if (sub == "log")
        return RunLog(rest);
    throw UsageError((sub.empty() ? std::string("no history command given") : "unknown history command " + sub)
                     + "\nusage: dovrani-cli history init|push|restore|log ... (dovrani-cli history --help)");
}
