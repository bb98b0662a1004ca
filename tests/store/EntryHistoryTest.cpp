/*
 * Tests the history kept beside an entry's versions: each Replace, Restore, Rename, Delete and
 * BringBack of TEntryVersions appends a one-line record of why the content changed, when it was
 * read, and from which address and MAC, and States pairs every state of the entry, current first,
 * with its record. The fixture makes a fresh folder per test under the temp directory, with a
 * store on it, and reads the files directly to compare with what States says. From stamps a source
 * at a fixed hour of a given day, so the expected times can be written out as text. A cut last
 * line is ignored on read and trimmed by the next writer, and a state whose record is lost stays
 * untold.
 */
#include "store/EntryHistory.h"
#include "store/EntryVersions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

class EntryHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests run side by side from sharing a folder;
        // remove_all first clears what a killed earlier run left behind.
        Dir = fs::temp_directory_path()
              / ("dovrani-history-" + std::to_string(::getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Store = TEntryVersions(Dir.string());
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Read(const fs::path& relative) const
    {
        std::ifstream in(Dir / relative, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void Append(const fs::path& relative, const std::string& bytes) const
    {
        // The stream is a temporary that closes at the end of the statement, so the appended bytes
        // are on disk before the next read.
        std::ofstream(Dir / relative, std::ios::binary | std::ios::app) << bytes;
    }
    // getline also returns a last line that has no newline, so a cut record still counts as a line
    // here.
    std::vector<std::string> Lines(const fs::path& relative) const
    {
        std::vector<std::string> lines;
        std::istringstream in(Read(relative));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Two hours past midnight on a whole second, so HistoryTime gives a fixed time the tests can
    // spell out; the default address and MAC are the ones the expected strings name.
    static TStateSource From(TKeptCause cause, int day, std::string address = "127.0.0.5",
                             std::string mac = "00:0E:08:AA:BB:CC")
    {
        return {cause, sys_days(2026y / 12 / day) + 2h, std::move(address), std::move(mac)};
    }

    fs::path Dir;
    TEntryVersions Store;
};

// What a state's record says, in one line to compare.
std::string Told(const TEntryState& state)
{
    // A state with no record reads as "untold", which tells a missing record apart from one whose
    // fields are all empty.
    if (!state.Record)
        return "untold";
    const auto& record = *state.Record;
    // Fields are joined by single spaces even when empty, which is why an empty MAC and an empty
    // Note leave two trailing spaces in the expected strings.
    return record.Cause + " " + HistoryTime(state.Read) + " " + record.Address + " " + record.Mac + " "
           + record.Note;
}

// The first Replace finds no file and keeps no version, and the third brings the same bytes, so
// only the second and fourth keep versions; Restore then keeps the fourth's content as one more
// version, giving four states with five records.
TEST_F(EntryHistory, EachStateTellsWhenItWasReadWhyAndFromWhereAcrossRestoreRenameDeleteAndBringBack)
{
    Store.Replace("Home.Sipura", "1=a\r\n", std::nullopt, From(TKeptCause::Backup, 14));
    Store.Replace("Home.Sipura", "1=b\r\n", std::nullopt, From(TKeptCause::Apply, 15));
    Store.Replace("Home.Sipura", "1=b\r\n", std::nullopt, From(TKeptCause::Backup, 15));  // the same: no state
    Store.Replace("Home.Sipura", "1=c\r\n", std::nullopt, From(TKeptCause::ReadBack, 16, "127.0.0.6", ""));
    // List is newest first, so back() is the version of the first content, kept when the second
    // Replace displaced it.
    const std::string first = Store.List("Home.Sipura").back().Name;
    Store.Restore("Home.Sipura", first);
    Store.Rename("Home.Sipura", "Work.Sipura");

    const auto states = Store.States("Work.Sipura");
    // Current (the restored content) first, then the kept versions newest first: read back,
    // applied, backed up.
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0].Version, "");
    EXPECT_EQ(Read("Work.Sipura"), "1=a\r\n");
    // A restore holds the content read on the 14th, from where it was read.
    EXPECT_EQ(Told(states[0]), "restore 2026-12-14T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC " + first);
    EXPECT_EQ(Told(states[1]), "read-back 2026-12-16T02:00:00Z 127.0.0.6  ");
    EXPECT_EQ(Told(states[2]), "apply 2026-12-15T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC ");
    EXPECT_EQ(Told(states[3]), "backup 2026-12-14T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC ");
    EXPECT_EQ(states[3].Version, first);

    // The file as documented: nine fields, the rename last with the old name.
    const auto lines = Lines("Versions/Work.Sipura/History");
    ASSERT_EQ(lines.size(), 5u);
    // The first field is when the record was kept, which comes from the clock and so is matched
    // only in shape; the second is when the content was read, and each empty field is a lone "-".
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("20\\d\\d-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ "
                                                      "2026-12-14T02:00:00Z backup [0-9a-f]{16} - - 127.0.0.5 "
                                                      "00:0E:08:AA:BB:CC -")))
        << lines[0];
    // A rename record has only its cause and, last in the note field, the old name.
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(".* - rename - - - - - Home.Sipura"))) << lines[4];

    Store.Delete("Work.Sipura");
    // Delete keeps the current content as one more version, so after BringBack there is one state
    // more; the bring-back record keeps the read time and source of the restored content and names
    // that version as its note.
    Store.BringBack("Work.Sipura");
    const auto back = Store.States("Work.Sipura");
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(Told(back[0]), "bring-back 2026-12-14T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC " + back[1].Version);
    EXPECT_EQ(Told(back[1]), "restore 2026-12-14T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC " + first);
}

TEST_F(EntryHistory, ACutLastRecordCountsForNothingAndTheNextWriterCutsItOff)
{
    Store.Replace("Home.Sipura", "1=a\r\n", std::nullopt, From(TKeptCause::Backup, 14));
    Store.Replace("Home.Sipura", "1=b\r\n", std::nullopt, From(TKeptCause::Backup, 15));
    const std::string whole = Read("Versions/Home.Sipura/History");
    // What a writer killed part way through a record leaves.
    const std::string cut = whole.substr(whole.find('\n') + 1, 50);
    Append("Versions/Home.Sipura/History", cut);

    auto states = Store.States("Home.Sipura");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(Told(states[0]), "backup 2026-12-15T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC ");

    // The next writer keeps every whole record byte for byte and drops the cut bytes before
    // appending, so the file holds three lines, not a fourth made of the cut joined to the new
    // record.
    Store.Replace("Home.Sipura", "1=c\r\n", std::nullopt, From(TKeptCause::Refresh, 16));
    const std::string after = Read("Versions/Home.Sipura/History");
    EXPECT_EQ(after.substr(0, whole.size()), whole);
    EXPECT_EQ(Lines("Versions/Home.Sipura/History").size(), 3u);
    states = Store.States("Home.Sipura");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(Told(states[0]), "refresh 2026-12-16T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC ");
    EXPECT_EQ(Told(states[1]), "backup 2026-12-15T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC ");
}

// Without any History file the states come from the files alone, and none of them is ever matched
// to a record.
TEST_F(EntryHistory, StatesNoRecordTellsOfListWithTheirFileTimesAndAreNeverToldAsAnothers)
{
    // A folder kept before the history: two versions and the entry.
    fs::create_directories(Dir / "Versions" / "Home.Sipura");
    std::ofstream(Dir / "Versions/Home.Sipura/20261210T020000Z-0001.Sipura") << "1=a\r\n";
    std::ofstream(Dir / "Versions/Home.Sipura/20261211T020000Z-0001.Sipura") << "1=b\r\n";
    std::ofstream(Dir / "Home.Sipura") << "1=c\r\n";
    // The oldest version's file time is set before its own name's stamp; with no state before it,
    // that state takes the file time both as when it was read and as since when it held.
    const sys_seconds fileTime = sys_days(2026y / 12 / 9) + 7h;
    const timespec times[2] = {{fileTime.time_since_epoch().count(), 0}, {fileTime.time_since_epoch().count(), 0}};
    ::utimensat(AT_FDCWD, (Dir / "Versions/Home.Sipura/20261210T020000Z-0001.Sipura").c_str(), times, 0);

    auto states = Store.States("Home.Sipura");
    ASSERT_EQ(states.size(), 3u);
    for (const auto& state : states)
        EXPECT_FALSE(state.Record) << state.Path;
    EXPECT_EQ(states[2].Read, fileTime);
    EXPECT_EQ(states[2].Since, fileTime);
    // Each came in when the one before it was kept as a version.
    EXPECT_EQ(states[1].Since, sys_days(2026y / 12 / 10) + 2h);
    EXPECT_EQ(states[0].Since, sys_days(2026y / 12 / 11) + 2h);

    // A record lost to a crash (the content in place, its record not):
    // the states it would have told of stay untold, never told as another.
    Store.Replace("Home.Sipura", "1=d\r\n", std::nullopt, From(TKeptCause::Backup, 14));
    Store.Replace("Home.Sipura", "1=e\r\n", std::nullopt, From(TKeptCause::Backup, 15));
    const std::string history = Read("Versions/Home.Sipura/History");
    std::ofstream(Dir / "Versions/Home.Sipura/History", std::ios::binary)
        << history.substr(0, history.find('\n') + 1);
    Store.Replace("Home.Sipura", "1=f\r\n", std::nullopt, From(TKeptCause::Backup, 16));
    states = Store.States("Home.Sipura");
    // Current, the two contents of the lost and kept records, and the three contents from before
    // the history: six states.
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(Told(states[0]), "backup 2026-12-16T02:00:00Z 127.0.0.5 00:0E:08:AA:BB:CC ");
    // states[1] is the version holding the content whose record was cut off.
    EXPECT_EQ(Read(fs::path(states[1].Path).lexically_relative(Dir)), "1=e\r\n");
    EXPECT_EQ(Told(states[1]), "untold");
    // states[1] and states[2] are expected untold even though the first record is still in the
    // file.
    EXPECT_EQ(Told(states[2]), "untold");
}

TEST(HistoryRecord, FieldsOfAnyBytesReadBackAsWritten)
{
    THistoryRecord record;
    record.Kept = sys_days(2026y / 12 / 16) + 2h + 7s;
    record.Cause = "rename";
    record.Note = "Caf\xc3\xa9 %20 -\t\nname";
    record.Address = "-";
    const std::string line = FormatRecord(record);
    // Every byte outside the plain set becomes % and two uppercase hex digits (é's two UTF-8 bytes
    // give %C3%A9, a space %20, the % itself %25, tab %09, newline %0A); a lone "-" is written %2D
    // because a bare "-" stands for an empty field, while a "-" inside text stays.
    EXPECT_EQ(line, "2026-12-16T02:00:07Z - rename - - - %2D - Caf%C3%A9%20%2520%20-%09%0Aname\n");
    const auto back = ParseRecord(line.substr(0, line.size() - 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Note, record.Note);
    EXPECT_EQ(back->Address, "-");
    // An empty Read was written as "-" and comes back empty.
    EXPECT_FALSE(back->Read);
    // Refused: an empty line, too few fields, month 13, and a % not followed by two hex digits.
    for (const char* bad : {"", "2026-12-16T02:00:07Z - rename - - -", "2026-13-16T02:00:07Z - x - - - - - -",
                            "2026-12-16T02:00:07Z - backup %G1 - - - - -"})
        EXPECT_FALSE(ParseRecord(bad)) << bad;
}

} // namespace
