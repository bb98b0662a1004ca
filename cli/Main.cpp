// dovrani-cli: the entry commands of the Dovrani window from a shell, for
// scripts, schedules and fleets of adapters. Runs without a display.
#include "CliError.h"
#include "Commands.h"
#include "store/EntryLock.h"
#include "text/Printable.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // A reader that goes away (a pager quit early) ends output quietly.
    std::signal(SIGPIPE, SIG_IGN);
    // A writer of an entry another program is writing says so once, then
    // waits for it.
    SetEntryLockWait(std::chrono::seconds(30), [](const std::string& entryFile, bool starting) {
        if (starting)
            std::cerr << "dovrani-cli: waiting for another program writing " + Printable(entryFile) + "\n"
                      << std::flush;
    });

    const std::string command = argc > 1 ? argv[1] : "";
    const std::vector<std::string> words(argv + (argc > 1 ? 2 : 1), argv + argc);
    try {
        if (command == "--help" || command == "-h" || command == "help")
            return ShowHelp(ProgramHelp);
        if (command == "--version") {
            std::cout << "dovrani-cli " DOVRANI_VERSION << std::endl;
            return 0;
        }
        if (command == "fetch")
            return RunFetch(words);
        if (command == "send")
            return RunSend(words);
        if (command == "diff")
            return RunDiff(words);
        if (command == "versions")
            return RunVersions(words);
        if (command == "changes")
            return RunChanges(words);
        if (command == "backup")
            return RunBackup(words);
        if (command == "adapters")
            return RunAdapters(words);
        if (command == "profile")
            return RunProfile(words);
        if (command == "apply")
            return RunApply(words);
        if (command == "import")
            return RunImport(words);
        if (command == "resync")
            return RunResync(words);
        if (command == "scan")
            return RunScan(words);
        if (command == "rename")
            return RunRename(words);
        if (command == "upgrade")
            return RunUpgrade(words);
        if (command == "reboot")
            return RunReboot(words);
        if (command == "history")
            return RunHistory(words);
        throw UsageError((command.empty() ? std::string("no command given") : "unknown command " + command)
                         + "\nusage: dovrani-cli fetch|send|diff|versions|changes|rename|backup|adapters|profile|import|apply|resync|scan|upgrade|reboot|history ... (dovrani-cli --help)");
    } catch (const TCliError& e) {
        // Its own lines stay lines; whatever bytes came from outside are
        // shown as text, never as control sequences.
        std::cerr << "dovrani-cli: " << Printable(e.what(), TLineBreaks::Keep) << std::endl;
        return e.Status;
    } catch (const std::exception& e) {
        // Files that can't be read or written, entries and pages that can't
        // be read: the messages the window shows in its error report, which
        // may quote an adapter's bytes.
        std::cerr << "dovrani-cli: " << Printable(e.what()) << std::endl;
        return ExitLocal;
    }
}
