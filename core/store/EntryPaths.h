// Where an entry's files are, made once from the entries folder and the
// entry's name and passed on as one value:
//
//   FOLDER/Home.Sipura                          the entry file
//   FOLDER/Versions/Home.Sipura/                its versions folder
//   FOLDER/Versions/Home.Sipura/Entry.page.gz   the page it was read from
//   FOLDER/Versions/Home.Sipura/History         its history
//
// A folder of "." (or none) gives paths relative to the working directory,
// as a user typed them ("Home.Sipura").
#pragma once

#include <string>
#include <string_view>

struct TEntryPaths {
    std::string Folder;    // the entries folder; "." for the working directory
    std::string Name;      // the entry's name, "Home"
    std::string File;      // its file name, "Home.Sipura": what the store's calls take
    std::string Entry;     // the entry file
    std::string Versions;  // the folder of its versions, kept pages and history
    std::string KeptPage;  // the page of the entry now
    std::string History;   // its history file
};

// The paths of entry `name` in `folder`. Throws std::runtime_error
// "Invalid entry file name NAME.Sipura" for a name that can't stand for
// one file in the folder.
TEntryPaths EntryPathsOf(const std::string& folder, std::string_view name);

// The same from the entry's file name ("Home.Sipura"); a file name without
// the extension is taken as it is, with the whole file name as its name.
TEntryPaths EntryPathsOfFile(const std::string& folder, std::string_view entryFile);

// `name` inside `folder`; just `name` for "." or an empty folder.
std::string JoinPath(const std::string& folder, std::string_view name);

// Throws std::runtime_error "Invalid entry file name NAME" unless `name`
// stands for one file inside one folder: not a path, not "." or "..", not
// the versions folder's own name.
void CheckEntryFile(const std::string& name);
