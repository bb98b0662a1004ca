// Renaming an entry moves its file, its versions and kept pages, and its
// line in Adapters.list at once; a rename cut short by a kill is finished
// by the next start, whichever step it reached.
#include "fleet/EntryRename.h"

#include "files/FileReplace.h"
#include "fleet/AdapterList.h"
#include "store/EntryHistory.h"
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class EntryRename : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path()
              / ("dovrani-rename-" + std::to_string(::getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // An adapter with an entry, two versions and a kept page, and a
        // list whose other bytes must stay as they are.
        Write("Adapters.list", "# office\nfront 127.0.0.2   # by the door\nback 127.0.0.3\n");
        TEntryVersions store(Dir.string());
        const TStateSource backup = TStateSource::Now(TKeptCause::Backup, "127.0.0.2");
        store.Replace("front.Sipura", "1=a\r\n", std::nullopt, backup);
        store.Replace("front.Sipura", "1=b\r\n", CompressPage("<page/>"), backup);
        store.Replace("front.Sipura", "1=c\r\n", CompressPage("<page/>"), backup);
    }
    void TearDown() override { fs::remove_all(Dir); }

    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Dir / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const { return ReadWholeFile((Dir / name).string()); }

    // The adapter is whole under `name`, and nothing is left of the other.
    void ExpectWholeUnder(const std::string& name, const std::string& other)
    {
        EXPECT_EQ(Read(name + ".Sipura"), "1=c\r\n");
        EXPECT_EQ(TEntryVersions(Dir.string()).List(name + ".Sipura").size(), 2u);
        EXPECT_TRUE(TKeptPages(Dir.string()).Current(name + ".Sipura").has_value());
        EXPECT_EQ(Read("Adapters.list"), "# office\n" + name + " 127.0.0.2   # by the door\nback 127.0.0.3\n");
        EXPECT_FALSE(fs::exists(Dir / (other + ".Sipura")));
        EXPECT_FALSE(fs::exists(Dir / "Versions" / (other + ".Sipura")));
        EXPECT_FALSE(fs::exists(Dir / RenameJournalFile));
    }

    fs::path Dir;
};

TEST_F(EntryRename, MovesTheEntryItsVersionsAndItsListLineTogether)
{
    RenameEntryAndAdapter(Dir.string(), "front.Sipura", "Reception.Sipura");
    ExpectWholeUnder("Reception", "front");
    // An entry of no listed adapter is renamed as before, the list untouched.
    Write("spare.Sipura", "1=x\r\n");
    RenameEntryAndAdapter(Dir.string(), "spare.Sipura", "old.Sipura");
    EXPECT_EQ(Read("old.Sipura"), "1=x\r\n");
    EXPECT_EQ(Read("Adapters.list"), "# office\nReception 127.0.0.2   # by the door\nback 127.0.0.3\n");
}

// A listed adapter not backed up yet has only its line to rename; a new name
// with an entry file is refused all the same.
TEST_F(EntryRename, AnAdapterNotBackedUpYetHasItsLineRenamed)
{
    RenameEntryAndAdapter(Dir.string(), "back.Sipura", "Store.Sipura");
    EXPECT_EQ(Read("Adapters.list"), "# office\nfront 127.0.0.2   # by the door\nStore 127.0.0.3\n");
    EXPECT_FALSE(fs::exists(Dir / "Store.Sipura"));
    EXPECT_FALSE(fs::exists(Dir / RenameJournalFile));

    Write("taken.Sipura", "1=t\r\n");
    EXPECT_THROW(RenameEntryAndAdapter(Dir.string(), "Store.Sipura", "taken.Sipura"), std::runtime_error);
    EXPECT_EQ(Read("Adapters.list"), "# office\nfront 127.0.0.2   # by the door\nStore 127.0.0.3\n");
}

// A name taken by an entry, by versions or by another adapter's line is
// refused, and nothing moves.
TEST_F(EntryRename, RefusesATakenNameChangingNothing)
{
    Write("taken.Sipura", "1=t\r\n");
    EXPECT_THROW(RenameEntryAndAdapter(Dir.string(), "front.Sipura", "taken.Sipura"), std::runtime_error);
    try {
        RenameEntryAndAdapter(Dir.string(), "front.Sipura", "back.Sipura");
        ADD_FAILURE() << "renamed onto a listed adapter";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("the entry back is named on line 3 already"), std::string::npos) << e.what();
    }
    ExpectWholeUnder("front", "Reception");
}

// The states a kill can leave, each with the journal written before the
// first step: the next start finishes the rename.
TEST_F(EntryRename, TheNextStartFinishesARenameCutShortAtAnyStep)
{
    const std::string journal = std::string("front.Sipura") + '\0' + "Reception.Sipura" + '\0';
    for (int step = 0; step <= 3; ++step) {
        SCOPED_TRACE(step);
        Write(RenameJournalFile, journal);
        if (step >= 1)
            fs::rename(Dir / "front.Sipura", Dir / "Reception.Sipura");
        if (step >= 2)
            fs::rename(Dir / "Versions" / "front.Sipura", Dir / "Versions" / "Reception.Sipura");
        if (step >= 3)
            EditAdapterList(Dir.string(), [](TAdapterList& list) { list.Rename("front", "Reception"); });
        RecoverFolder(Dir.string());
        ExpectWholeUnder("Reception", "front");
        RenameEntryAndAdapter(Dir.string(), "Reception.Sipura", "front.Sipura");
        ExpectWholeUnder("front", "Reception");
    }
    // A journal cut short before its end names nothing: nothing moves.
    Write(RenameJournalFile, std::string("front.Sipura") + '\0' + "Recep");
    RecoverFolder(Dir.string());
    ExpectWholeUnder("front", "Reception");
}

} // namespace
