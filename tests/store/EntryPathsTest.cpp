// An entry's paths, made once from its folder and name: the entry file,
// versions folder, kept page and history the store reads and writes.
#include "store/EntryPaths.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <gtest/gtest.h>

#include <stdexcept>

// An empty folder and "." both give paths relative to the working directory with no leading "./",
// and a trailing slash is not doubled.
TEST(EntryPaths, EachFileOfAnEntryInItsFolder)
{
    struct TCase {
        std::string Folder;
        std::string Entry, Versions, KeptPage, History;
    };
    const TCase cases[] = {
        {".", "Home.Sipura", "Versions/Home.Sipura", "Versions/Home.Sipura/Entry.page.gz",
         "Versions/Home.Sipura/History"},
        {"", "Home.Sipura", "Versions/Home.Sipura", "Versions/Home.Sipura/Entry.page.gz",
         "Versions/Home.Sipura/History"},
        {"/srv/dovrani/", "/srv/dovrani/Home.Sipura", "/srv/dovrani/Versions/Home.Sipura",
         "/srv/dovrani/Versions/Home.Sipura/Entry.page.gz", "/srv/dovrani/Versions/Home.Sipura/History"},
    };
    for (const auto& c : cases) {
        const TEntryPaths paths = EntryPathsOf(c.Folder, "Home");
        EXPECT_EQ(paths.Name, "Home");
        EXPECT_EQ(paths.File, "Home.Sipura");
        EXPECT_EQ(paths.Entry, c.Entry) << c.Folder;
        EXPECT_EQ(paths.Versions, c.Versions) << c.Folder;
        EXPECT_EQ(paths.KeptPage, c.KeptPage) << c.Folder;
        EXPECT_EQ(paths.History, c.History) << c.Folder;
        // The store's own paths are these.
        const std::string folder = c.Folder.empty() ? "." : c.Folder;
        EXPECT_EQ(TEntryVersions(folder).EntryPath(paths.File), paths.Entry);
        EXPECT_EQ(TEntryVersions(folder).HistoryPath(paths.File), paths.History);
        EXPECT_EQ(TKeptPages(folder).CurrentPath(paths.File), paths.KeptPage);
    }
    // EntryPathsOfFile takes the file name with its extension and strips it for Name.
    EXPECT_EQ(EntryPathsOfFile("/srv", "Home.Sipura").Name, "Home");
}

// Empty, "..", a slash and an embedded NUL name no file of the folder, and "Versions" is the
// versions folder's own name; EntryPathsOf refuses a name that leaves the folder once the
// extension is added.
TEST(EntryPaths, RefusesNamesThatAreNoFileOfTheFolder)
{
    for (const std::string& name : {std::string(), std::string(".."), std::string("a/b"), std::string("a\0b", 3)})
        EXPECT_THROW(EntryPathsOfFile(".", name), std::runtime_error) << name;
    EXPECT_THROW(EntryPathsOf(".", "../Home"), std::runtime_error);
    EXPECT_THROW(EntryPathsOfFile(".", "Versions"), std::runtime_error);
}
