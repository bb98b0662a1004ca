// adapters: the adapters of a folder's Adapters.list, with what their
// entries' kept pages tell of them, and the list's edits (add, remove).
#include "AdapterLists.h"
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "fleet/Inventory.h"
#include "JsonText.h"
#include "Terminal.h"
#include "text/Counted.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Empty text becomes JSON null, so a field that is not known reads as null rather than as an empty
// string.
std::string JsonOrNull(const std::string& text)
{
    return text.empty() ? "null" : JsonString(text);
}

// Name and address are always strings. Page and the inventory fields are null when empty, and
// backed_up is null unless a backup time is known, in which case it is its IsoTime text.
std::string KeptJson(const TKeptAdapter& kept)
{
    const TAdapterLine& adapter = kept.Adapter;
    const TAdapterInventory& inventory = kept.Inventory;
    return "{\"name\":" + JsonString(adapter.Name) + ",\"address\":" + JsonString(adapter.Address)
           + ",\"page\":" + JsonOrNull(adapter.PagePath) + ",\"product\":" + JsonOrNull(inventory.Product)
           + ",\"software\":" + JsonOrNull(inventory.Software) + ",\"mac\":" + JsonOrNull(inventory.Mac)
           + ",\"serial\":" + JsonOrNull(inventory.Serial)
           + ",\"backed_up\":" + (kept.BackedUp ? JsonString(IsoTime(*kept.BackedUp)) : "null") + "}";
}

// The adapters as a table of aligned columns, "-" where nothing is known.
void PrintTable(const std::vector<TKeptAdapter>& adapters)
{
    constexpr std::size_t Columns = 8;
    std::vector<std::array<std::string, Columns>> rows;
    // The header goes through the width pass with the rows, so no column is narrower than its
    // title.
    rows.push_back({"NAME", "ADDRESS", "PAGE", "PRODUCT", "SOFTWARE", "MAC", "SERIAL", "BACKED UP"});
    const auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : Printable(text); };
    for (const auto& kept : adapters)
        rows.push_back({shown(kept.Adapter.Name), shown(kept.Adapter.Address), shown(kept.Adapter.PagePath),
                        shown(kept.Inventory.Product), shown(kept.Inventory.Software), shown(kept.Inventory.Mac),
                        shown(kept.Inventory.Serial), kept.BackedUp ? IsoTime(*kept.BackedUp) : "-"});
    // Each width is the longest cell of its column, counted in bytes of the printable text.
    std::array<std::size_t, Columns> widths{};
    for (const auto& row : rows)
        for (std::size_t i = 0; i < Columns; ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < Columns; ++i)
            line += row[i] + (i + 1 < Columns ? std::string(widths[i] - row[i].size() + 2, ' ') : "");
        out += line + "\n";
    }
    std::cout << out << std::flush;
}

// One line per product and software version, in the order each is first
// met on the list: "SPA-3000 3.1.20(GW): 2 adapters: front, back" ("-"
// where the kept page tells nothing), or JSON objects with product,
// software, count and names.
void PrintSummary(const std::vector<TKeptAdapter>& adapters, bool json)
{
    struct TGroup {
        std::string Product, Software;
        std::vector<std::string> Names;
    };
    std::vector<TGroup> groups;
    for (const auto& kept : adapters) {
        // Groups match on the exact product and software text, so adapters whose page told neither
        // share one "- -" line.
        const auto same = [&](const TGroup& group) {
            return group.Product == kept.Inventory.Product && group.Software == kept.Inventory.Software;
        };
        auto group = std::find_if(groups.begin(), groups.end(), same);
        if (group == groups.end())
            group = groups.insert(groups.end(), {kept.Inventory.Product, kept.Inventory.Software, {}});
        group->Names.push_back(kept.Adapter.Name);
    }
    const auto shown = [](const std::string& text) { return text.empty() ? std::string("-") : Printable(text); };
    std::string out;
    for (const auto& group : groups) {
        // Each group in JSON is one object on its own line, with null where the text form shows
        // "-".
        if (json) {
            std::string names;
            for (const auto& name : group.Names)
                names += (names.empty() ? "" : ",") + JsonString(name);
            out += "{\"product\":" + JsonOrNull(group.Product) + ",\"software\":" + JsonOrNull(group.Software)
                   + ",\"count\":" + std::to_string(group.Names.size()) + ",\"names\":[" + names + "]}\n";
            continue;
        }
        std::string names;
        for (const auto& name : group.Names)
            names += (names.empty() ? "" : ", ") + Printable(name);
        out += shown(group.Product) + " " + shown(group.Software) + ": " + Counted(group.Names.size(), "adapter") + ": "
               + names + "\n";
    }
    std::cout << out << std::flush;
}

int ListAdapters(const TArguments& arguments, const std::string& folder)
{
    arguments.Operands(0, "dovrani-cli adapters [--dir DIR] [--summary] [--json]");
    const TAdapterList list = ReadFolderList(folder);
    // Bad lines are named on standard error but are not fatal: the other adapters are still shown,
    // and the count alone turns the exit status into ExitFailed.
    const std::size_t unreadable = NameBadLines(list);
    std::vector<TKeptAdapter> adapters;
    adapters.reserve(list.Size());
    // Each well-formed adapter's kept entry is read in list order, and every output below keeps
    // that order.
    for (const auto& adapter : list.Adapters())
        adapters.push_back(ReadKeptAdapter(folder, adapter));
    // --summary takes precedence over the table; --json then picks the JSON form of the summary
    // instead of one object per adapter.
    if (arguments.Has("--summary")) {
        PrintSummary(adapters, arguments.Has("--json"));
        return unreadable == 0 ? ExitOk : ExitFailed;
    }
    if (!arguments.Has("--json")) {
        PrintTable(adapters);
        return unreadable == 0 ? ExitOk : ExitFailed;
    }
    // One JSON object per adapter and line, built whole and written at once.
    std::string out;
    for (const auto& kept : adapters)
        out += KeptJson(kept) + "\n";
    std::cout << out << std::flush;
    return unreadable == 0 ? ExitOk : ExitFailed;
}

// Runs one edit of the list; a refused edit is a usage error.
template <typename TEdit>
void EditList(TEdit edit)
{
    // A TAdapterListError is a refused edit and becomes a usage error; any other exception is a
    // local error with ExitLocal.
    try {
        edit();
    } catch (const TAdapterListError& e) {
        throw UsageError(e.what());
    } catch (const std::exception& e) {
        throw TCliError(ExitLocal, e.what());
    }
}

} // namespace

int RunAdapters(const std::vector<std::string>& words)
{
    // Flags and --dir are parsed for every action. --no-push is not read in this function, and the
    // whole arguments object goes on to RenameNamedEntry for rename.
    TArguments arguments(words, {"--help", "--json", "--summary", "--no-push"}, {"--dir"});
    if (arguments.Has("--help"))
        return ShowHelp(AdaptersHelp);
    const auto folderOption = arguments.Value("--dir");
    // An explicit empty --dir is refused; only an absent --dir falls back to ".".
    if (folderOption && folderOption->empty())
        throw UsageError("--dir can't be empty");
    const std::string folder = folderOption.value_or(".");
    const std::vector<std::string>& all = arguments.AllOperands();
    // With no operand the command lists. Any operand is an action, and the listing's --json and
    // --summary are refused with it.
    if (all.empty())
        return ListAdapters(arguments, folder);
    if (arguments.Has("--json") || arguments.Has("--summary"))
        throw UsageError("--json and --summary list the adapters; add and remove print one line");
    const std::string& action = all[0];
    // Computed once for the messages of add and remove, and made printable because the folder
    // comes from the command line.
    const std::string listPath = Printable(AdapterListPath(folder));
    if (action == "add") {
        // Counting the action, add takes 3 operands (NAME ADDRESS) or 4 (with PAGE); with 3 it
        // passes an empty page.
        if (all.size() != 3 && all.size() != 4)
            throw UsageError("usage: dovrani-cli adapters add NAME ADDRESS [PAGE] [--dir DIR]");
        TAdapterLine added;
        // The message reports the line that AddAdapter returns, so it shows the name and address
        // as the list keeps them.
        EditList([&] { added = AddAdapter(folder, all[1], all[2], all.size() == 4 ? all[3] : std::string()); });
        std::cout << "Added " << Printable(added.Name) << " " << Printable(added.Address) << " to " << listPath
                  << std::endl;
        return ExitOk;
    }
    if (action == "remove") {
        if (all.size() != 2)
            throw UsageError("usage: dovrani-cli adapters remove NAME [--dir DIR]");
        EditList([&] { RemoveAdapter(folder, all[1]); });
        // The name is echoed as given, since RemoveAdapter returns nothing to report.
        std::cout << "Removed " << Printable(all[1]) << " from " << listPath << std::endl;
        return ExitOk;
    }
    if (action == "rename") {
        if (all.size() != 3)
            throw UsageError("usage: dovrani-cli adapters rename NAME NEW-NAME [--dir DIR]");
        // Rename returns whatever status RenameNamedEntry gives, whereas add and remove return
        // ExitOk once their edit succeeds.
        return RenameNamedEntry(folder, all[1], all[2], arguments);
    }
    throw UsageError("unknown action " + Printable(action)
                     + "\nusage: dovrani-cli adapters [add NAME ADDRESS [PAGE] | remove NAME | rename NAME NEW-NAME]"
                       " [--dir DIR] [--json]");
}
