// rename: an entry renamed with its versions, kept pages and, for a listed
// adapter, its line in Adapters.list, all at once (core/fleet/EntryRename).
// `adapters rename` is the same.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Entries.h"
#include "HistoryStep.h"
#include "config/Sipura.h"
#include "fleet/EntryRename.h"
#include "text/Printable.h"

#include <iostream>

int RenameNamedEntry(const std::string& folder, const std::string& name, const std::string& newName,
                     const TArguments& arguments)
{
    // Both names are checked before any file is touched, so a bad name changes nothing.
    CheckEntryName(name);
    CheckNewEntryName(newName);
    // Renaming an entry to its own name is rejected as a usage error.
    if (name == newName)
        throw UsageError("the new name is the old one: " + Printable(name));
    try {
        // Any failure of the rename becomes ExitLocal carrying its message.
        RenameEntryAndAdapter(folder, name + std::string(EntryExtension), newName + std::string(EntryExtension));
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
    std::cout << Printable(name) << " renamed to " << Printable(newName) << std::endl;
    // The history commit is made only after a successful rename, in the same folder.
    THistoryStep(folder, {"Rename " + name + " to " + newName, std::nullopt}, arguments).Finish();
    return ExitOk;
}

int RunRename(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", NoPushOption}, {"--dir"});
    if (arguments.Has("--help"))
        return ShowHelp(RenameHelp);
    const auto& operands = arguments.Operands(2, "dovrani-cli rename NAME NEW-NAME [--dir DIR]");
    const auto folderOption = arguments.Value("--dir");
    // An empty --dir is rejected; when the option is absent, the current folder is used.
    if (folderOption && folderOption->empty())
        throw UsageError("--dir can't be empty");
    return RenameNamedEntry(folderOption.value_or("."), operands[0], operands[1], arguments);
}
