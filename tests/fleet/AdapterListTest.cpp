/*
 * Tests reading an adapter list, whose lines are "NAME ADDRESS" or "NAME ADDRESS PAGE" with
 * comments and blanks allowed, and editing it through AddAdapter, RemoveAdapter and
 * ChangeAdapterAddress. Each test writes the list into a folder of its own, reads or edits it,
 * then compares names, fields, bad-line reasons or the file's bytes against text written in the
 * test. Edits are checked to keep every other byte and the bad lines, to leave the file as it was
 * when refused, and to wait on the folder's writer lock.
 */
#include "fleet/AdapterList.h"

#include "files/FileReplace.h"
#include "store/EntryLock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class AdapterList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep each test's folder apart, so no test reads
        // another's list.
        Dir = fs::temp_directory_path()
              / ("dovrani-fleet-" + std::to_string(::getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id is cleared first, so no stale
        // list is read.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Binary mode writes "\r\n" and a missing last newline exactly as given; the byte-for-byte
    // checks below rely on that.
    void WriteList(const std::string& bytes) { std::ofstream(ListPath(), std::ios::binary) << bytes; }
    std::string ListPath() const { return (Dir / "Adapters.list").string(); }

    fs::path Dir;
};

// The adapters' names in list order, so a whole list is checked in one comparison.
std::vector<std::string> Names(const TAdapterList& list)
{
    std::vector<std::string> names;
    for (const auto& adapter : list.Adapters())
        names.push_back(adapter.Name);
    return names;
}

TEST_F(AdapterList, ReadsNamesAddressesAndPagesSkippingCommentsAndBlankLines)
{
    WriteList("# the office\n"
              "\n"
              "front 127.0.0.2\r\n"
              "  back\t127.0.0.3:8080   # by the door\n"
              "upstairs http://127.0.0.4/ /admin/voice/advanced\n"
              "last#one 127.0.0.5\n"
              "pasted http://127.0.0.6:8080/admin/voice/advanced/");
    TAdapterList list = TAdapterList::Read(ListPath());
    ASSERT_EQ(list.Size(), 5u);
    const auto& adapters = list.Adapters();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"front", "back", "upstairs", "last#one", "pasted"}));
    EXPECT_EQ(adapters[0].Number, 3u);
    EXPECT_EQ(adapters[0].Address, "127.0.0.2");
    EXPECT_EQ(adapters[1].Address, "127.0.0.3:8080");
    EXPECT_EQ(adapters[2].PagePath, "/admin/voice/advanced");
    EXPECT_EQ(adapters[3].Number, 6u);
    EXPECT_EQ(adapters[3].PagePath, "");
    // Copied from a browser's address bar: the address and its page.
    EXPECT_EQ(adapters[4].Address, "127.0.0.6:8080");
    EXPECT_EQ(adapters[4].PagePath, "/admin/voice/advanced");
    ASSERT_NE(list.Find("back"), nullptr);
    EXPECT_EQ(list.Find("back")->Number, 4u);
    // Find matches names case by case: "Back" finds nothing.
    EXPECT_EQ(list.Find("Back"), nullptr);
}

TEST_F(AdapterList, SetsAsideMalformedLinesAndNamesTwiceByLineNumber)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a 127.0.0.2\n# note\n\nb\n", "L:4: expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found 1 word: b"},
        {"b 127.0.0.2 /p extra\n", "L:1: expected \"NAME ADDRESS\" or \"NAME ADDRESS PAGE\", found 4 words"},
        {"b 127.0.0.2 extra\n", "L:1: unusable page extra"},
        {"b https://127.0.0.2\n", "L:1: unusable address https://"},
        {"x/y 127.0.0.2\n", "L:1: the name is a file name"},
        {"x\ry 127.0.0.2\n", "L:1: a listed name can't start with \"#\" or hold a blank or a line break: x\\x0dy"},
        {"c 127.0.0.1:99999\n", "L:1: unusable address 127.0.0.1:99999"},
        {"d \x1b[31m\n", "L:1: unusable address \\x1b[31m"},
        {"e 127.0.0.2/admin/voice/advanced /admin/advanced\n",
         "L:1: the address names the page /admin/voice/advanced and the page given is /admin/advanced"},
        {"front 127.0.0.2\n\n  front\t127.0.0.3\n",
         "L:3: the entry front is named on line 1 too: one entry holds one adapter"},
        {"a 127.0.0.2\n" + std::string(5000, 'x') + "\n", "L:2: line longer than 4096 bytes"},
    };
    for (const auto& [text, message] : cases) {
        // "L" is the list's name, shown before each line number in the messages.
        const TAdapterList list = TAdapterList::FromText(text, "L");
        ASSERT_EQ(list.BadLines().size(), 1u) << text;
        // rfind(message, 0) == 0 holds only when the message starts with the expected text;
        // whatever follows is free.
        EXPECT_EQ(list.BadLineMessage(list.BadLines()[0]).rfind(message, 0), 0u) << list.BadLineMessage(list.BadLines()[0]);
        try {
            list.RequireWellFormed();
            ADD_FAILURE() << "well formed: " << text;
        } catch (const TAdapterListError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

// One typo hides no other adapter, and edits keep the bad lines' bytes.
TEST_F(AdapterList, BadLinesHideNothingAndEditsKeepThem)
{
    const std::string text = "front 127.0.0.2\nbroken\nback 127.0.0.3\nfront 127.0.0.4\nside 127.0.0.5 /admin/voice/advanced\n";
    WriteList(text);
    TAdapterList list = TAdapterList::Read(ListPath());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"front", "back", "side"}));
    ASSERT_EQ(list.BadLines().size(), 2u);
    EXPECT_EQ(list.BadLines()[0].Number, 2u);
    EXPECT_EQ(list.BadLines()[0].Text, "broken");
    EXPECT_EQ(list.BadLines()[1].Number, 4u);
    EXPECT_EQ(list.BadLines()[1].Text, "front 127.0.0.4");
    EXPECT_NE(list.BadLines()[1].Reason.find("named on line 1 too"), std::string::npos);

    // The removed line goes, the new one is appended at the end, and both bad lines keep their
    // bytes and their count.
    AddAdapter(Dir.string(), "new", "127.0.0.6");
    RemoveAdapter(Dir.string(), "back");
    const TAdapterList edited = TAdapterList::Read(ListPath());
    EXPECT_EQ(edited.Text(), "front 127.0.0.2\nbroken\nfront 127.0.0.4\nside 127.0.0.5 /admin/voice/advanced\nnew 127.0.0.6\n");
    EXPECT_EQ(edited.BadLines().size(), 2u);
    // A new line that would itself be bad is refused, the list unchanged.
    EXPECT_THROW(AddAdapter(Dir.string(), "front", "127.0.0.7"), TAdapterListError);
}

// The list comes whole from a pipe, read once: /dev/stdin and <(cmd) are
// pipes a second read would find empty.
TEST_F(AdapterList, ReadsAPipeOnce)
{
    int ends[2];
    // The writer thread writes the list and closes its end, so the read sees end of file after the
    // whole text.
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text = "one 127.0.0.2\ntwo 127.0.0.3\n";
    std::thread writer([&] {
        EXPECT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(ends[1]);
    });
    // Read goes through /dev/fd of the pipe's read end; Text equal to every byte written shows one
    // read took it all.
    TAdapterList list = TAdapterList::Read("/dev/fd/" + std::to_string(ends[0]));
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(list.Text(), text);
}

TEST_F(AdapterList, AMissingListIsNoneAndAFolderIsNoList)
{
    // A folder with no list gives an empty result, while Read of a missing path or of a folder
    // throws.
    EXPECT_FALSE(TAdapterList::ReadOfFolder(Dir.string()));
    EXPECT_THROW(TAdapterList::Read((Dir / "nowhere").string()), std::runtime_error);
    EXPECT_THROW(TAdapterList::Read(Dir.string()), std::runtime_error);
}

// Adding and removing touch their own line; every other byte stays.
TEST_F(AdapterList, EditsKeepEveryOtherLineByteForByte)
{
    // The head mixes "\r\n" and "\n", a blank line, leading blanks, a tab and a trailing comment;
    // "# end" has no newline.
    const std::string head = "# the office\r\n\n  front\t127.0.0.2   # by the door\r\n";
    WriteList(head + "back 127.0.0.3\n# end");
    ::chmod(ListPath().c_str(), 0640);

    AddAdapter(Dir.string(), "upstairs", "http://127.0.0.4:8080/", "/admin/voice/advanced");
    EXPECT_EQ(ReadWholeFile(ListPath()),
              head + "back 127.0.0.3\n# end\nupstairs 127.0.0.4:8080 /admin/voice/advanced\n");
    RemoveAdapter(Dir.string(), "back");
    EXPECT_EQ(ReadWholeFile(ListPath()), head + "# end\nupstairs 127.0.0.4:8080 /admin/voice/advanced\n");
    RemoveAdapter(Dir.string(), "front");
    EXPECT_EQ(ReadWholeFile(ListPath()), "# the office\r\n\n# end\nupstairs 127.0.0.4:8080 /admin/voice/advanced\n");
    // A new address and page take the place of the words after the name;
    // blanks, a comment and the line end stay.
    WriteList(head + "back 127.0.0.3\n# end");
    // An address with a path is split into address and page, which take the place of the words
    // after the name.
    ChangeAdapterAddress(Dir.string(), "front", "http://127.0.0.7/admin/voice/advanced");
    EXPECT_EQ(ReadWholeFile(ListPath()), "# the office\r\n\n  front\t127.0.0.7 /admin/voice/advanced   # by the door\r\n"
                                         "back 127.0.0.3\n# end");
    // An address given alone drops the page the line had.
    ChangeAdapterAddress(Dir.string(), "front", "127.0.0.8");
    ChangeAdapterAddress(Dir.string(), "back", "127.0.0.9", "/admin/x");
    EXPECT_EQ(ReadWholeFile(ListPath()), "# the office\r\n\n  front\t127.0.0.8   # by the door\r\n"
                                         "back 127.0.0.9 /admin/x\n# end");
    ::chmod(ListPath().c_str(), 0640);
    struct stat status {};
    ASSERT_EQ(::stat(ListPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // No replace's file is left beside the list.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
}

TEST_F(AdapterList, AddingToAFolderWithoutAListMakesOne)
{
    // With no list in the folder, AddAdapter makes one whose first line is number 1.
    const TAdapterLine added = AddAdapter(Dir.string(), "front", "127.0.0.2");
    EXPECT_EQ(added.Name, "front");
    EXPECT_EQ(added.Number, 1u);
    EXPECT_EQ(ReadWholeFile(ListPath()), "front 127.0.0.2\n");
}

TEST_F(AdapterList, RefusedEditsLeaveTheListAsItWas)
{
    const std::string text = "front 127.0.0.2\n# kept\n";
    WriteList(text);
    const std::vector<std::tuple<std::string, std::string, std::string>> adds = {
        {"front", "127.0.0.9", ""},        // listed already
        {"two words", "127.0.0.9", ""},    // would be two words
        {"#hidden", "127.0.0.9", ""},      // would be a comment
        {"a/b", "127.0.0.9", ""},          // no entry name
        {"", "127.0.0.9", ""},
        {"new", "https://127.0.0.9", ""},  // no address
        {"new", "127.0.0.1:99999", ""},
        {"new", "127.0.0.9", "page"},      // no page
        {"new", "127.0.0.9", "/a b"},
    };
    // Each refused add must throw and leave the file's bytes exactly as written.
    for (const auto& [name, address, page] : adds) {
        EXPECT_THROW(AddAdapter(Dir.string(), name, address, page), TAdapterListError) << name << " " << address;
        EXPECT_EQ(ReadWholeFile(ListPath()), text) << name;
    }
    // Removing a name that isn't listed throws and changes nothing.
    EXPECT_THROW(RemoveAdapter(Dir.string(), "back"), TAdapterListError);
    EXPECT_EQ(ReadWholeFile(ListPath()), text);
    const std::vector<std::tuple<std::string, std::string, std::string>> changes = {
        {"back", "127.0.0.9", ""},                  // not listed
        {"front", "https://127.0.0.9", ""},
        {"front", "127.0.0.9 x", ""},
        {"front", "127.0.0.9", "page"},
        {"front", "127.0.0.9/admin/a", "/admin/b"},  // two pages
    };
    for (const auto& [name, address, page] : changes) {
        EXPECT_THROW(ChangeAdapterAddress(Dir.string(), name, address, page), TAdapterListError) << address;
        EXPECT_EQ(ReadWholeFile(ListPath()), text) << address;
    }

    // A list with a bad line is edited around it.
    WriteList("front 127.0.0.2\nbroken\n");
    // The bad line "broken" is kept as it is and the new line goes after it.
    AddAdapter(Dir.string(), "new", "127.0.0.9");
    EXPECT_EQ(ReadWholeFile(ListPath()), "front 127.0.0.2\nbroken\nnew 127.0.0.9\n");
}

// An edit waits for the folder's writer: the list is one more file of the
// folder's writers.
TEST_F(AdapterList, AnEditTakesTheFoldersWriterLock)
{
    WriteList("front 127.0.0.2\n");
    // A 200 ms wait lets the add in the other thread give up with an error while the entry lock is
    // held.
    SetEntryLockWait(std::chrono::milliseconds(200), {});
    {
        std::optional<TEntryLock> held;
        // Holding the lock on an entry of the folder is enough to block an edit of the list.
        held.emplace(Dir.string(), "front.Sipura", "held: ");
        std::thread other([&] {
            EXPECT_THROW(AddAdapter(Dir.string(), "back", "127.0.0.3"), std::runtime_error);
        });
        other.join();
    }
    // The wait is set back to 30 s once the lock is released at the end of the block, so the add
    // below waits as long as it needs and succeeds.
    SetEntryLockWait(std::chrono::seconds(30), {});
    EXPECT_EQ(ReadWholeFile(ListPath()), "front 127.0.0.2\n");
    AddAdapter(Dir.string(), "back", "127.0.0.3");
    EXPECT_EQ(ReadWholeFile(ListPath()), "front 127.0.0.2\nback 127.0.0.3\n");
}

} // namespace
