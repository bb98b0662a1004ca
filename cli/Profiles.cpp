// profile and import: an entry written as a provisioning profile, and a
// profile read into a copy of an entry. Both need the page the entry was
// read from, which is kept beside it.
#include "Arguments.h"
#include "HistoryStep.h"
#include "CliError.h"
#include "Commands.h"
#include "Entries.h"
#include "Terminal.h"
#include "compare/FlatProfile.h"
#include "files/FileReplace.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "text/Counted.h"

#include <iostream>

namespace {

// Each item goes to standard error after its prefix, through Printable, so standard output holds
// only the profile or the summary.
void Report(const std::string& what, const std::vector<std::string>& items)
{
    for (const auto& item : items)
        std::cerr << what << Printable(item) << "\n";
}

} // namespace

int RunProfile(const std::vector<std::string>& words)
{
    // The first list holds the flags, the second the options that take a value.
    TArguments arguments(words, {"--help", "--all", "--all-entries"}, {"--out", "--out-dir", "--dir", "--by", "--list"});
    if (arguments.Has("--help"))
        return ShowHelp(ProfileHelp);
    // --all is handed to RunProfileAll before the single-entry checks, with the same arguments.
    if (arguments.Has("--all"))
        return RunProfileAll(arguments);
    // These options only mean something with --all, so without it they are rejected instead of
    // ignored.
    if (arguments.Has("--out-dir") || arguments.Has("--dir") || arguments.Has("--by") || arguments.Has("--list")
        || arguments.Has("--all-entries"))
        throw UsageError("--out-dir, --dir, --list, --all-entries and --by go with --all\n"
                         "usage: dovrani-cli profile NAME [--out FILE]");
    const std::string& name = arguments.Operands(1, "dovrani-cli profile NAME [--out FILE]")[0];
    CheckEntryName(name);
    const std::string file = name + std::string(EntryExtension);
    TSipura entry;
    entry.LoadFromFile(EntryPath(".", name));
    // The entry's kept page is required, because WriteProfile needs the page details beside the
    // values.
    const TPageDetails page = ReadPageDetails(TKeptPages().RequireCurrent(file, name));
    const TProfileOut profile = WriteProfile(entry.Values, page);
    Report("left out: ", profile.LeftOut);
    // With --out the XML replaces that file's content; otherwise it goes to standard output.
    if (auto out = arguments.Value("--out"))
        ReplaceFileContent(*out, profile.Xml);  // owner-only when new: it may hold passwords
    else
        std::cout << profile.Xml << std::flush;
    return ExitOk;
}

int RunImport(const std::vector<std::string>& words)
{
    // NoPushOption is accepted here so that THistoryStep can read it from the same arguments.
    TArguments arguments(words, {"--help", NoPushOption}, {"--like"});
    if (arguments.Has("--help"))
        return ShowHelp(ImportHelp);
    const char* usage = "dovrani-cli import FILE NAME --like ENTRY";
    const auto& operands = arguments.Operands(2, usage);
    const auto like = arguments.Value("--like");
    if (!like)
        throw UsageError(std::string("--like ENTRY is needed\nusage: ") + usage);
    const std::string& name = operands[1];
    // The new name must be free and the --like name must be a valid entry name before any file is
    // read.
    CheckNewEntryName(name);
    CheckEntryName(*like);

    // The profile is read and parsed before anything is written, so a bad profile leaves no new
    // entry.
    const auto settings = ReadProfile(ReadWholeFile(operands[0]));
    const std::string likeFile = *like + std::string(EntryExtension);
    // The raw text is kept so that an import that changes nothing writes exactly the --like
    // entry's bytes.
    const std::string likeText = ReadWholeFile(EntryPath(".", *like));
    const std::string page = TKeptPages().RequireCurrent(likeFile, *like);
    TSipura entry;
    entry.LoadFromText(likeText);
    const TProfileApplied applied = ApplyProfile(entry.Values, ReadPageDetails(page), settings);
    Report("matches no setting: ", applied.Unmatched);
    Report("not set: ", applied.Refused);
    // Nothing changed gives the entry's own bytes.
    TEntryVersions().Replace(name + std::string(EntryExtension), applied.Changed > 0 ? entry.SaveToText() : likeText,
                             TKeptPages().CompressedCurrent(likeFile), TStateSource::Now(TKeptCause::Import));
    std::cout << "Imported " << Printable(operands[0]) << " into " << Printable(name) << " like "
              << Printable(*like) << ": " << Counted(applied.Changed, "setting") << " changed" << std::endl;
    // The history commit comes only after the entry is written and reported; --no-push in the
    // arguments controls the push.
    THistoryStep(".", {"Import " + name, std::nullopt}, arguments).Finish();
    return ExitOk;
}
