/*
 * Tests TEntryVersions, which replaces an entry file only after keeping its old bytes as a version
 * under the entry's own versions folder, and which restores, renames, deletes, brings back and
 * removes entries together with their versions and kept pages. Each test gets a folder named from
 * the process id and test name, and Write, Read and VersionBytes go to the files directly, so
 * results are checked apart from the store's own reads. Failures are checked to leave the entry,
 * its versions and pages as they were. Writers queue on an exclusive flock of the folder with a
 * set limit, and privilege tests are skipped when WithoutPrivilege gives no result.
 */
#include "store/EntryVersions.h"
#include "store/KeptPages.h"
#include "WithoutPrivilege.h"
#include "files/FileDescriptor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

class EntryVersions : public ::testing::Test {
protected:
    void SetUp() override { UseFolderIn(fs::temp_directory_path()); }
    void TearDown() override { fs::remove_all(Dir); }

    // Also called part way through a test to move to another parent, so the earlier folder is
    // removed first and the store is made again on the new one.
    void UseFolderIn(const fs::path& parent)
    {
        if (!Dir.empty())
            fs::remove_all(Dir);
        Dir = parent / ("dovrani-versions-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Store = TEntryVersions(Dir.string());
    }

    // Truncates and writes raw bytes; the stream closes at the end of the statement.
    void Write(const fs::path& relative, const std::string& bytes)
    {
        std::ofstream(Dir / relative, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& path) const
    {
        // Paths from List are absolute and read as given; any other path is taken relative to the
        // test folder.
        std::ifstream in(path.is_absolute() ? path : Dir / path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The versions' bytes, newest first.
    std::vector<std::string> VersionBytes(const std::string& entryFile) const
    {
        // Follows List's order, newest first, so comparing with a vector checks order as well as
        // bytes.
        std::vector<std::string> bytes;
        for (const auto& version : Store.List(entryFile))
            bytes.push_back(Read(version.Path));
        return bytes;
    }

    fs::path Dir;
    TEntryVersions Store;
};

// The version is the old bytes unchanged, named by the second it was kept and a four-digit counter
// from 0001, readable by its owner only, in a Versions folder closed to group and others.
TEST_F(EntryVersions, ReplaceKeepsTheOldBytesAsAPlainEntryFileFirst)
{
    const std::string old = "46=hello+world\r\n12=Yes|Yes=1|No=0\r\n";
    Write("Home.Sipura", old);
    // Floored to whole seconds because the version's time comes from its name, which has no
    // fraction; a version kept in the same second would otherwise seem earlier.
    const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    Store.Replace("Home.Sipura", "46=new\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));

    EXPECT_EQ(Read("Home.Sipura"), "46=new\r\n");
    const auto versions = Store.List("Home.Sipura");
    ASSERT_EQ(versions.size(), 1u);
    const auto& version = versions[0];
    EXPECT_EQ(fs::path(version.Path), Dir / "Versions" / "Home.Sipura" / version.Name);
    EXPECT_TRUE(std::regex_match(version.Name, std::regex(R"(\d{8}T\d{6}Z-0001\.Sipura)"))) << version.Name;
    EXPECT_GE(version.Time, before);
    EXPECT_LE(version.Time, std::chrono::system_clock::now());
    EXPECT_EQ(Read(version.Path), old);
    EXPECT_EQ(Store.Read("Home.Sipura", version.Name), old);
    EXPECT_EQ(fs::status(version.Path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(Dir / "Versions").permissions(), fs::perms::owner_all);
}

TEST_F(EntryVersions, NothingToLoseKeepsNoVersion)
{
    // A new entry's empty file, an entry without a file, and a refresh that
    // brings the same bytes.
    Write("New.Sipura", "");
    Write("Same.Sipura", "1=a\r\n");
    // Each ends with the new content and no version.
    for (const auto& [file, content] : {std::pair{"New.Sipura", "1=a\r\n"}, std::pair{"Missing.Sipura", "1=a\r\n"},
                                        std::pair{"Same.Sipura", "1=a\r\n"}}) {
        Store.Replace(file, content, std::nullopt, TStateSource::Now(TKeptCause::Refresh));
        EXPECT_EQ(Read(file), content) << file;
        EXPECT_TRUE(Store.List(file).empty()) << file;
    }
}

TEST_F(EntryVersions, AVersionThatCannotBeWrittenLeavesTheEntryAsItWas)
{
    // Something other than a folder where a folder of versions must go stops
    // even a writer that permission bits don't stop.
    for (const std::string blocker : {"Versions", "Versions/Home.Sipura"}) {
        const std::string reason = "cannot create folder " + (Dir / blocker).string() + " (Not a directory)";
        // Clears the last round's blocker, then makes only the parent the blocker needs: in the
        // second round, a real Versions folder holding a file named as the entry's versions
        // folder.
        fs::remove_all(Dir / "Versions");
        fs::create_directories((Dir / blocker).parent_path());
        Write(blocker, "not a folder");
        Write("Home.Sipura", "1=old\r\n");
        try {
            Store.Replace("Home.Sipura", "1=new\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
            ADD_FAILURE() << "replaced with " << blocker << " in the way";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("Cannot keep a version of " + (Dir / "Home.Sipura").string()), std::string::npos)
                << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
        }
        EXPECT_EQ(Read("Home.Sipura"), "1=old\r\n") << blocker;
        // The blocker is left as it was, not turned into a folder.
        EXPECT_EQ(Read(blocker), "not a folder");
    }
}

// An entry that can't be written refuses every way of replacing it: no
// version is kept, its page stays its own, and a retry adds nothing.
TEST_F(EntryVersions, AReadOnlyEntryRefusesEveryReplaceAndKeepsNoVersion)
{
    // Made on the same folder, to read the pages the store keeps beside the versions.
    const TKeptPages pages(Dir.string());
    Write("Home.Sipura", "1=first\r\n");
    Store.Replace("Home.Sipura", "1=old\r\n", CompressPage("old page"), TStateSource::Now(TKeptCause::Refresh));
    const auto versions = VersionBytes("Home.Sipura");
    ASSERT_EQ(versions, std::vector<std::string>{"1=first\r\n"});
    const std::string version = Store.List("Home.Sipura").front().Name;
    // Only the entry file loses write permission; the folders stay writable, so each refusal comes
    // from the entry itself.
    fs::permissions(Dir / "Home.Sipura", fs::perms::owner_read);

    const std::vector<std::pair<std::string, std::function<void()>>> replaces = {
        {"refresh", [&] { Store.Replace("Home.Sipura", "1=new\r\n", CompressPage("new page"), TStateSource::Now(TKeptCause::Refresh)); }},
        {"refresh again", [&] { Store.Replace("Home.Sipura", "1=new\r\n", CompressPage("new page"), TStateSource::Now(TKeptCause::Refresh)); }},
        {"restore", [&] { Store.Restore("Home.Sipura", version); }},
    };
    // All three fail with the same message, and after each the entry, versions and pages are
    // checked again, so a failed try leaves nothing that a retry would add to.
    for (const auto& [what, replace] : replaces) {
        try {
            replace();
            ADD_FAILURE() << what << " wrote a read-only entry";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + (Dir / "Home.Sipura").string() + ": Permission denied")
                << what;
        }
        EXPECT_EQ(Read("Home.Sipura"), "1=old\r\n") << what;
        EXPECT_EQ(VersionBytes("Home.Sipura"), versions) << what;
        EXPECT_EQ(pages.Current("Home.Sipura"), std::optional<std::string>("old page")) << what;
        // The kept version still has no page of its own.
        EXPECT_FALSE(pages.OfVersion("Home.Sipura", version)) << what;
    }
    fs::permissions(Dir / "Home.Sipura", fs::perms::owner_read | fs::perms::owner_write);
}

// A folder that can't be written refuses a bring-back the same way, for
// an ordinary user (root writes there anyway).
TEST_F(EntryVersions, AReadOnlyFolderRefusesABringBackAndChangesNothing)
{
    Write("Home.Sipura", "1=old\r\n");
    Store.Replace("Home.Sipura", "1=new\r\n", CompressPage("page"), TStateSource::Now(TKeptCause::Refresh));
    Store.Delete("Home.Sipura");
    const auto versions = VersionBytes("Home.Sipura");
    // The folder loses write permission; root would write there anyway, which is why the
    // bring-back runs through WithoutPrivilege.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    const auto said = WithoutPrivilege([&] {
        std::string outcome;
        // Tried twice: the second refusal must match the first, so a failed bring-back leaves
        // nothing that changes the next try.
        for (int i = 0; i < 2; ++i) {
            try {
                Store.BringBack("Home.Sipura");
                outcome += "brought back;";
            } catch (const std::runtime_error& error) {
                outcome += std::string(error.what()) + ";";
            }
        }
        return outcome;
    });
    // Permissions come back before any check or skip, so TearDown can remove the folder whichever
    // way the test ends.
    fs::permissions(Dir, fs::perms::owner_all);
    // No result means privilege could not be dropped; the test is skipped rather than run where
    // nothing would be refused.
    if (!said)
        GTEST_SKIP() << NoUserNamespaces;
    const std::string refused = "Cannot create file " + (Dir / "Home.Sipura").string() + ": Permission denied;";
    EXPECT_EQ(*said, refused + refused);
    EXPECT_FALSE(fs::exists(Dir / "Home.Sipura"));
    EXPECT_EQ(VersionBytes("Home.Sipura"), versions);
}

// Run as an ordinary user: root would read the file anyway.
TEST_F(EntryVersions, AnUnreadableEntryIsNotReplaced)
{
    Write("Home.Sipura", "1=old\r\n");
    // Owner write only: the store cannot open the old bytes to keep them, so it must not replace
    // them either.
    fs::permissions(Dir / "Home.Sipura", fs::perms::owner_write);
    const auto said = WithoutPrivilege([&] {
        try {
            Store.Replace("Home.Sipura", "1=new\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("replaced");
    });
    // Read permission comes back before the checks, which read the file themselves.
    fs::permissions(Dir / "Home.Sipura", fs::perms::owner_read | fs::perms::owner_write);
    if (!said)
        GTEST_SKIP() << NoUserNamespaces;
    EXPECT_EQ(*said, "Cannot open file " + (Dir / "Home.Sipura").string() + ": Permission denied");
    EXPECT_EQ(Read("Home.Sipura"), "1=old\r\n");
    EXPECT_EQ(VersionBytes("Home.Sipura"), std::vector<std::string>{});
}

// Restore keeps the current content as the newest version and puts the chosen version's bytes in
// place; the chosen version stays listed under its own name, now second.
TEST_F(EntryVersions, RestoreSwapsTheVersionAndTheCurrentContent)
{
    Write("Home.Sipura", "1=A\r\n");
    Store.Replace("Home.Sipura", "1=B\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    const std::string versionA = Store.List("Home.Sipura").at(0).Name;

    Store.Restore("Home.Sipura", versionA);
    EXPECT_EQ(Read("Home.Sipura"), "1=A\r\n");
    EXPECT_EQ(VersionBytes("Home.Sipura"), (std::vector<std::string>{"1=B\r\n", "1=A\r\n"}));
    EXPECT_EQ(Store.List("Home.Sipura").at(1).Name, versionA);

    // A version that does not exist and a name that leaves the versions folder both throw, and the
    // entry keeps its bytes.
    EXPECT_THROW(Store.Restore("Home.Sipura", "20000101T000000Z-0001.Sipura"), std::runtime_error);
    EXPECT_THROW(Store.Read("Home.Sipura", "../Home.Sipura"), std::runtime_error);
    EXPECT_EQ(Read("Home.Sipura"), "1=A\r\n");
}

// The entry file and its whole versions folder move, and each version keeps its name.
TEST_F(EntryVersions, RenameMovesTheEntryWithItsVersions)
{
    Write("Home.Sipura", "1=A\r\n");
    Store.Replace("Home.Sipura", "1=B\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    Store.Replace("Home.Sipura", "1=C\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    const auto names = Store.List("Home.Sipura");

    Store.Rename("Home.Sipura", "Work.Sipura");
    EXPECT_FALSE(fs::exists(Dir / "Home.Sipura"));
    EXPECT_FALSE(fs::exists(Dir / "Versions" / "Home.Sipura"));
    EXPECT_EQ(Read("Work.Sipura"), "1=C\r\n");
    const auto moved = Store.List("Work.Sipura");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].Name, names[0].Name);
    EXPECT_EQ(moved[1].Name, names[1].Name);
    EXPECT_EQ(VersionBytes("Work.Sipura"), (std::vector<std::string>{"1=B\r\n", "1=A\r\n"}));
}

TEST_F(EntryVersions, RenameRefusesANameThatIsTakenAndChangesNothing)
{
    Write("Home.Sipura", "1=A\r\n");
    Store.Replace("Home.Sipura", "1=B\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    Write("Work.Sipura", "2=W\r\n");
    Write("Gone.Sipura", "3=G\r\n");
    Store.Delete("Gone.Sipura");

    // A name held by a live entry, or by a deleted one's versions, is taken, and an entry with
    // neither a file nor versions cannot be renamed; none of the three changes anything.
    EXPECT_THROW(Store.Rename("Home.Sipura", "Work.Sipura"), std::runtime_error);
    EXPECT_THROW(Store.Rename("Home.Sipura", "Gone.Sipura"), std::runtime_error);
    EXPECT_THROW(Store.Rename("Nobody.Sipura", "Else.Sipura"), std::runtime_error);
    EXPECT_EQ(Read("Home.Sipura"), "1=B\r\n");
    EXPECT_EQ(VersionBytes("Home.Sipura"), std::vector<std::string>{"1=A\r\n"});
    EXPECT_EQ(Read("Work.Sipura"), "2=W\r\n");
    EXPECT_EQ(VersionBytes("Gone.Sipura"), std::vector<std::string>{"3=G\r\n"});

    // An entry never refreshed has no versions to move; a deleted one has
    // only its versions.
    Store.Rename("Work.Sipura", "Desk.Sipura");
    EXPECT_EQ(Read("Desk.Sipura"), "2=W\r\n");
    Store.Rename("Gone.Sipura", "Old.Sipura");
    EXPECT_EQ(VersionBytes("Old.Sipura"), std::vector<std::string>{"3=G\r\n"});
}

TEST_F(EntryVersions, DeleteThenBringBackGivesTheSameBytes)
{
    // Percent signs, "|" and Latin-1 bytes, to show that the bytes come back exactly as they were.
    const std::string content = "46=hello+world\r\n7=a%2Fb%7Cc\r\nlatin=\xA9\xE9\r\n";
    Write("Home.Sipura", "1=older\r\n");
    Store.Replace("Home.Sipura", content, std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    Write("Empty.Sipura", "");
    Write("Kept.Sipura", "2=k\r\n");

    Store.Delete("Home.Sipura");
    Store.Delete("Empty.Sipura");
    Store.Delete("Never.Sipura");  // already gone: nothing to do
    EXPECT_FALSE(fs::exists(Dir / "Home.Sipura"));
    EXPECT_EQ(VersionBytes("Home.Sipura"), (std::vector<std::string>{content, "1=older\r\n"}));

    // Both deleted entries are listed, the emptied one as well, so Delete keeps an entry even when
    // its file held no bytes; Last is the newest version, the bytes it had when deleted.
    const auto deleted = Store.ListDeleted();
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(deleted[0].File, "Empty.Sipura");
    EXPECT_EQ(deleted[1].File, "Home.Sipura");
    EXPECT_EQ(Read(deleted[1].Last.Path), content);

    Store.BringBack("Home.Sipura");
    Store.BringBack("Empty.Sipura");
    EXPECT_EQ(Read("Home.Sipura"), content);
    EXPECT_TRUE(fs::exists(Dir / "Empty.Sipura"));
    EXPECT_EQ(Read("Empty.Sipura"), "");
    // Owner read-write only, like a new entry file the store writes.
    EXPECT_EQ(fs::status(Dir / "Home.Sipura").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Store.ListDeleted().empty());
    EXPECT_EQ(Store.List("Home.Sipura").size(), 2u);  // bringing back deletes no version

    EXPECT_THROW(Store.BringBack("Home.Sipura"), std::runtime_error);   // the file is there
    EXPECT_THROW(Store.BringBack("Never.Sipura"), std::runtime_error);  // nothing to bring back
    EXPECT_EQ(Read("Home.Sipura"), content);
}

// Removing a deleted entry for good takes its versions, their pages and its
// folder, and nothing of any other entry; an entry with its file, or whose
// versions folder is a link, loses nothing.
TEST_F(EntryVersions, ADeletedEntryIsRemovedForGoodWithItsVersionsAndPages)
{
    Write("Home.Sipura", "1=older\r\n");
    Store.Replace("Home.Sipura", "1=newer\r\n", CompressPage("<html>page</html>"), TStateSource::Now(TKeptCause::Refresh));
    Store.Delete("Home.Sipura");
    Write("Work.Sipura", "2=w\r\n");
    Store.Replace("Work.Sipura", "2=x\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    // A crash leftover inside the versions folder, which must go with it.
    Write("Versions/Home.Sipura/.keep-abcdef", "left by a crash");
    fs::create_directory(Dir / "elsewhere");
    Write("elsewhere/20261215T064857Z-0001.Sipura", "3=y\r\n");
    // A versions folder that is a link to another folder: listed as deleted because no entry file
    // goes with it, but removing it must not reach the files behind it.
    fs::create_directory_symlink(Dir / "elsewhere", Dir / "Versions" / "Linked.Sipura");
    ASSERT_EQ(Store.ListDeleted().size(), 2u);  // Home and the link

    EXPECT_THROW(Store.RemoveDeleted("Work.Sipura"), std::runtime_error);  // not deleted
    EXPECT_EQ(VersionBytes("Work.Sipura"), std::vector<std::string>{"2=w\r\n"});
    try {
        Store.RemoveDeleted("Linked.Sipura");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // The link is refused when the versions folder is opened, before anything is removed, and
        // the file it points to stays.
        EXPECT_EQ(e.what(), "Cannot remove " + (Dir / "Linked.Sipura").string() + " for good: cannot open folder "
                                + (Dir / "Versions" / "Linked.Sipura").string() + " (Not a directory)");
    }
    EXPECT_EQ(Read("elsewhere/20261215T064857Z-0001.Sipura"), "3=y\r\n");

    // The versions, the kept page and the leftover all go, together with the folder, while Work
    // and the link stay.
    Store.RemoveDeleted("Home.Sipura");
    EXPECT_FALSE(fs::exists(Dir / "Versions" / "Home.Sipura"));
    EXPECT_FALSE(fs::exists(Dir / "Home.Sipura"));
    ASSERT_EQ(Store.ListDeleted().size(), 1u);
    EXPECT_EQ(Store.ListDeleted()[0].File, "Linked.Sipura");
    EXPECT_EQ(Read("Work.Sipura"), "2=x\r\n");
    EXPECT_NO_THROW(Store.RemoveDeleted("Home.Sipura"));  // already gone: nothing to do
}

TEST_F(EntryVersions, NamesWithAnyBytesButSlashAndNulKeepTheirOwnVersions)
{
    // Names differing only in case, a name that is just the extension or starts with dots, spaces,
    // glob and shell characters, a line break, control and non-UTF-8 bytes, and the versions
    // folder's name with the extension; each keeps a versions folder of exactly its own name.
    const std::vector<std::string> files = {
        ".Sipura", "..Sipura", "Home.SIPURA", "home.Sipura", "a b\\*?[].Sipura", "-rf.Sipura",
        "line\r\nbreak.Sipura", "\x01\x7f\xff\xe9.Sipura", "Versions.Sipura", "%2F+=|.Sipura",
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        Write(files[i], "old=" + std::to_string(i) + "\r\n");
        Store.Replace(files[i], "new=" + std::to_string(i) + "\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(Read(files[i]), "new=" + std::to_string(i) + "\r\n");
        EXPECT_EQ(VersionBytes(files[i]), std::vector<std::string>{"old=" + std::to_string(i) + "\r\n"});
        EXPECT_TRUE(fs::is_directory(Dir / "Versions" / files[i]));
    }
    // Delete, Rename and BringBack work the same on such names: the control-byte name is deleted
    // and brought back, and the line-break name moves to a name with a lone byte 0x80.
    Store.Delete(files[7]);
    Store.Rename(files[6], "moved\x80.Sipura");
    ASSERT_EQ(Store.ListDeleted().size(), 1u);
    EXPECT_EQ(Store.ListDeleted()[0].File, files[7]);
    EXPECT_EQ(VersionBytes("moved\x80.Sipura"), std::vector<std::string>{"old=6\r\n"});
    Store.BringBack(files[7]);
    EXPECT_EQ(Read(files[7]), "new=7\r\n");

    // The 10-byte string keeps its embedded NUL; each of these names is refused with an error.
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "a/b.Sipura", "Versions", std::string("a\0b.Sipura", 10)})
        EXPECT_THROW(Store.Replace(bad, "x=1\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh)), std::runtime_error) << bad;
}

TEST_F(EntryVersions, VersionsKeptWithinOneSecondGetTheirOwnNamesInOrder)
{
    // A newest version stamped ahead of the clock (a clock set back since)
    // makes the next versions share its second.
    fs::create_directories(Dir / "Versions" / "Home.Sipura");
    Write("Versions/Home.Sipura/20991231T235959Z-0001.Sipura", "1=first\r\n");
    // A file not shaped like a version is passed over when finding the newest name.
    Write("Versions/Home.Sipura/notes.txt", "not a version");
    const auto second = Store.Keep("Home.Sipura", "1=second\r\n");
    const auto third = Store.Keep("Home.Sipura", "1=third\r\n");
    // The counter goes on in the newest name's second instead of a name from the clock, so the
    // names still sort in the order the versions were kept.
    EXPECT_EQ(second.Name, "20991231T235959Z-0002.Sipura");
    EXPECT_EQ(third.Name, "20991231T235959Z-0003.Sipura");
    EXPECT_EQ(VersionBytes("Home.Sipura"), (std::vector<std::string>{"1=third\r\n", "1=second\r\n", "1=first\r\n"}));
    using namespace std::chrono;
    // List takes a version's time from its name.
    EXPECT_EQ(Store.List("Home.Sipura")[0].Time, sys_days(year(2099) / 12 / 31) + hours(23) + minutes(59) + seconds(59));
}

TEST_F(EntryVersions, AThousandVersionsListNewestFirst)
{
    // Every version is synced to disk, which costs nothing in memory; the
    // names are what this is about.
    if (fs::is_directory("/dev/shm"))
        UseFolderIn("/dev/shm");
    constexpr int count = 1000;
    std::vector<std::string> kept;
    for (int i = 0; i < count; ++i)
        kept.push_back(Store.Keep("Home.Sipura", "n=" + std::to_string(i) + "\r\n").Name);
    const auto versions = Store.List("Home.Sipura");
    ASSERT_EQ(versions.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(versions[i].Name, kept[count - 1 - i]);
        if (i > 0) {
            // The counter's fixed width keeps text order and the order kept the same.
            EXPECT_GT(versions[i - 1].Name, versions[i].Name);  // also in order as text
        }
    }
    EXPECT_EQ(Read(versions.front().Path), "n=999\r\n");
    EXPECT_EQ(Read(versions.back().Path), "n=0\r\n");
}

// Another writer, as another program would be: the folder's lock held on
// a descriptor of its own while the object lives.
class TOtherWriter {
public:
    // A descriptor of its own, so the lock is apart from any the store takes, even in this same
    // process, because a flock belongs to the open file description.
    explicit TOtherWriter(const fs::path& folder) : Fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
    {
        // Waits until no other descriptor holds the folder's lock.
        EXPECT_EQ(::flock(Fd, LOCK_EX), 0);
    }
    ~TOtherWriter() { ::close(Fd); }

private:
    int Fd;
};

// The version kept is the content read after the wait, not what the second writer saw when it
// started.
TEST_F(EntryVersions, ASecondWriterWaitsAndKeepsTheFirstWritersResult)
{
    Write("Home.Sipura", "1=before\r\n");
    std::atomic<int> told{0};
    std::string toldOf;
    // The callback hears the file when a wait starts, and told counts every call, which lets the
    // main thread see that the second writer is waiting.
    SetEntryLockWait(std::chrono::seconds(20), [&](const std::string& file, bool starting) {
        if (starting && told == 0)
            toldOf = file;
        ++told;
    });
    {
        auto first = std::make_unique<TOtherWriter>(Dir);
        std::thread second([&] { Store.Replace("Home.Sipura", "1=second\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh)); });
        // Polls until the store reports a wait, so the first writer's changes below happen while
        // the second waits.
        while (told == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The first writer finishes while the second waits, and lets its
        // group read the entry: the second writer's content, written before
        // it waited, takes that mode all the same.
        EXPECT_EQ(Read("Home.Sipura"), "1=before\r\n");
        Write("Home.Sipura", "1=first\r\n");
        ::chmod((Dir / "Home.Sipura").c_str(), 0640);
        // Dropping the lock lets the second writer go on.
        first.reset();
        second.join();
    }
    EXPECT_EQ(toldOf, "Home.Sipura");
    EXPECT_EQ(Read("Home.Sipura"), "1=second\r\n");
    EXPECT_EQ(VersionBytes("Home.Sipura"), std::vector<std::string>{"1=first\r\n"});
    EXPECT_EQ(fs::status(Dir / "Home.Sipura").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A wait that outlasts its limit changes nothing and says why.
    SetEntryLockWait(std::chrono::milliseconds(200), nullptr);
    {
        TOtherWriter other(Dir);
        for (const auto& write : std::vector<std::function<void()>>{
                 [&] { Store.Replace("Home.Sipura", "1=third\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh)); }, [&] { Store.Delete("Home.Sipura"); },
                 [&] { Store.Rename("Home.Sipura", "Away.Sipura"); }}) {
            try {
                write();
                ADD_FAILURE() << "written while another writer held the folder";
            } catch (const std::runtime_error& error) {
                EXPECT_NE(std::string(error.what()).find("another program has been writing in " + Dir.string()),
                          std::string::npos)
                    << error.what();
            }
        }
    }
    // SetEntryLockWait is a free function, so the long wait is set again for the checks and tests
    // that follow.
    SetEntryLockWait(std::chrono::seconds(30), nullptr);
    EXPECT_EQ(Read("Home.Sipura"), "1=second\r\n");
    EXPECT_EQ(VersionBytes("Home.Sipura"), std::vector<std::string>{"1=first\r\n"});
    // Content written for writes that never took place leaves no file.
    for (const auto& item : fs::recursive_directory_iterator(Dir))
        EXPECT_EQ(item.path().filename().string().rfind(".replace-", 0), std::string::npos) << item.path();
}

// Replace and Restore put a new file in the entry's place, as the new inode shows, yet the entry
// keeps its mode, group and owner.
TEST_F(EntryVersions, AReplaceKeepsTheEntrysModeAndGroup)
{
    Write("Shared.Sipura", "1=old\r\n");
    ::chmod((Dir / "Shared.Sipura").c_str(), 0640);
    struct stat before {};
    ::stat((Dir / "Shared.Sipura").c_str(), &before);
    // Held open, so that its inode number is not given to a new file.
    const TFileDescriptor original(::open((Dir / "Shared.Sipura").c_str(), O_RDONLY | O_CLOEXEC));
    Store.Replace("Shared.Sipura", "1=new\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    Store.Restore("Shared.Sipura", Store.List("Shared.Sipura")[0].Name);

    struct stat after {};
    ASSERT_EQ(::stat((Dir / "Shared.Sipura").c_str(), &after), 0);
    EXPECT_EQ(Read("Shared.Sipura"), "1=old\r\n");
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place

    // A new entry with no earlier file gets owner read-write only.
    Store.Replace("New.Sipura", "1=new\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    EXPECT_EQ(fs::status(Dir / "New.Sipura").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// A leftover is .replace- or .keep- followed by exactly six letters and digits, in the folder, in
// Versions or in an entry's versions folder; only those older than a minute go, and only when no
// writer holds the folder's lock.
TEST_F(EntryVersions, LeftoversOfACrashOlderThanAMinuteAreRemovedWhenNoOneWrites)
{
    Write("Home.Sipura", "1=a\r\n");
    Store.Replace("Home.Sipura", "1=b\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    // A completed version leaves no name of its own behind: the version and
    // the history.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "Versions" / "Home.Sipura"), fs::directory_iterator()), 2);

    // A kept page is written in the versions folder, or in the entry's own.
    const std::vector<std::string> old = {".replace-AbC123", "Versions/Home.Sipura/.keep-XyZ789",
                                          "Versions/Home.Sipura/.replace-x1Y2z3", "Versions/.replace-Pg1234"};
    const std::vector<std::string> recent = {".replace-New123", "Versions/Home.Sipura/.keep-New789",
                                             "Versions/Home.Sipura/.replace-New456", "Versions/.replace-Pg5678"};
    // Only that exact shape is a writer's: an entry whose name begins so,
    // however old, is someone's file.
    const std::vector<std::string> others = {".replaced", "notes.keep-XyZ789", "Versions/Home.Sipura/notes.replace-x",
                                             ".replace-home.Sipura", ".keep-AbC123.Sipura", ".replace-AbC12",
                                             ".replace-AbC1234", ".keep-Ab-12_", "Versions/Home.Sipura/.replace-x"};
    for (const auto& name : old) {
        Write(name, "1=cut sh");
        // Modification time set two minutes back, past the one-minute age.
        const timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        ::utimensat(AT_FDCWD, (Dir / name).c_str(), times, 0);
    }
    for (const auto& name : recent)
        Write(name, "1=being written");
    for (const auto& name : others) {
        Write(name, "mine");
        const timespec times[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
        ::utimensat(AT_FDCWD, (Dir / name).c_str(), times, 0);
    }

    {
        TOtherWriter other(Dir);
        Store.RemoveLeftovers();  // someone writes: left for the next start
        for (const auto& name : old)
            EXPECT_TRUE(fs::exists(Dir / name)) << name;
    }
    // With no lock held the old leftovers go, while recent ones and other files stay.
    Store.RemoveLeftovers();
    for (const auto& name : old)
        EXPECT_FALSE(fs::exists(Dir / name)) << name;
    for (const auto& name : recent)
        EXPECT_TRUE(fs::exists(Dir / name)) << name;
    for (const auto& name : others)
        EXPECT_TRUE(fs::exists(Dir / name)) << name;
    // The version kept before stays.
    EXPECT_EQ(VersionBytes("Home.Sipura"), std::vector<std::string>{"1=a\r\n"});
}

// Any name starting with either whole prefix is refused, with nothing or any text after it, though
// only the exact shape counts as a leftover; a prefix not at the start, or not whole, is allowed.
TEST(TemporaryNames, NamesBeginningAsAWritersTemporaryFilesAreRefused)
{
    for (const std::string name : {".replace-home", ".keep-", ".replace-AbC123"})
        EXPECT_EQ(TemporaryNameProblem(name),
                  "A name can't begin with \".replace-\" or \".keep-\": such names are kept for files being written")
            << name;
    for (const std::string name : {"home", "replace-home", ".replac", " .keep-x", "Home.replace-"})
        EXPECT_EQ(TemporaryNameProblem(name), "") << name;
}

}  // namespace
