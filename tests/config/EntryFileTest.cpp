/*
 * Checks how TSipura writes and reads entry files on disk through SaveToFile and LoadFromFile.
 * Each field becomes one CRLF-ended line holding the escaped name, "=", the escaped value and, for
 * a choice, "|label=value" for each option. A save replaces the entry so that a failure part-way
 * keeps the previous bytes and leaves no second file in the directory. A save also keeps the
 * file's mode, writes through symbolic links to their target and refuses anything that is not a
 * regular file. Load failures keep the fields read before the bad line and raise a
 * std::runtime_error whose text the tests compare exactly.
 */
#include "config/Sipura.h"
#include "WithoutPrivilege.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test works in a directory of its own, emptied first, so FilesInDir can show that a save
// left no stray file beside the entry.
class EntryFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep concurrent runs and different tests from sharing a
        // directory; remove_all clears anything a crashed earlier run left under the same name.
        Dir = fs::temp_directory_path() / ("dovrani-entry-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Path = (Dir / "Home.Sipura").string();
    }
    void TearDown() override { fs::remove_all(Dir); }

    void Write(const std::string& bytes)
    {
        std::ofstream(Path, std::ios::binary) << bytes;
    }
    std::string Read() const
    {
        std::ifstream in(Path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // The directory_iterator order is unspecified, so callers compare the result only with
    // one-name vectors or by size.
    std::vector<std::string> FilesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path Dir;
    std::string Path;
};

// Options is emplaced even when no options are given, so the field counts as a choice with an
// empty option list; the "empty" field in the next test shows that such a field is written as
// plain "name=".
TSipuraProperty& AddChoice(TSipura& sipura, const std::string& name, const std::string& value,
                           std::vector<std::pair<std::string, std::string>> options)
{
    auto& record = sipura.Values.Add(name);
    record.Value = value;
    record.Options.emplace();
    for (auto& [label, optionValue] : options)
        record.Options->Add(label, optionValue);
    return record;
}

TEST_F(EntryFile, WritesOneEscapedLinePerField)
{
    TSipura sipura;
    sipura.Values.Add("46").Value = "hello world";
    AddChoice(sipura, "12", "Yes", {{"Yes", "1"}, {"No", "0"}});
    sipura.Values.Add("7").Value = "a/b|c";
    AddChoice(sipura, "empty", "", {});
    sipura.Values.Add("a&b=c+d%").Value = "x";
    sipura.Values.Add("crlf").Value = "one\r\ntwo";
    sipura.Values.Add("latin").Value = "\xA9\xE9";
    sipura.SaveToFile(Path);
    // Spaces become "+", reserved characters become upper-case %XX, and bytes from 0x80 up are
    // written unchanged; names are escaped the same way. A choice writes its current label as the
    // value, then each option as "|label=value".
    EXPECT_EQ(Read(), "46=hello+world\r\n"
                      "12=Yes|Yes=1|No=0\r\n"
                      "7=a%2Fb%7Cc\r\n"
                      "empty=\r\n"
                      "a%26b%3Dc%2Bd%25=x\r\n"
                      "crlf=one%0D%0Atwo\r\n"
                      "latin=\xA9\xE9\r\n");
}

TEST_F(EntryFile, EmptyListWritesNoBytesAndTheFileKeepsItsMode)
{
    Write("old content\r\n");
    ::chmod(Path.c_str(), 0644);  // the owner's choice, kept by a replace
    TSipura sipura;
    sipura.SaveToFile(Path);
    EXPECT_EQ(Read(), "");
    struct stat info {};
    ASSERT_EQ(::stat(Path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Home.Sipura"});
}

// Names differing only in case stay two records, and labels differing only in case stay two
// options. An "=" inside a label is escaped as %3D so the loader can still split the label from
// the value. The choice posts "2" because its value "YES" equals that label exactly.
TEST_F(EntryFile, DuplicatesAndLookalikeOptionsKeepTheirOwnContent)
{
    TSipura sipura;
    sipura.Values.Add("Line").Value = "first";
    sipura.Values.Add("LINE").Value = "second";
    AddChoice(sipura, "c", "YES", {{"Yes", "1"}, {"YES", "2"}, {"a=b", "3"}});
    sipura.SaveToFile(Path);
    EXPECT_EQ(Read(), "Line=first\r\nLINE=second\r\nc=YES|Yes=1|YES=2|a%3Db=3\r\n");

    TSipura back;
    back.LoadFromFile(Path);
    EXPECT_EQ(back.Values[1].Value, "second");
    ASSERT_TRUE(back.Values[2].Options);
    const auto& options = back.Values[2].Options->Items;
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[1].Label, "YES");
    EXPECT_EQ(options[1].Value, "2");
    EXPECT_EQ(options[2].Label, "a=b");
    EXPECT_EQ(back.BuildPostData(), "Line=first&LINE=second&c=2");
}

TEST_F(EntryFile, ReadsLinesEndedAnyWay)
{
    // The lines end in \r, in \n and in \r\n, and the last line has no end at all. In
    // "b=x+y|l%3D=o|=|bare|" the trailing "|" adds no fourth option. "c=|" gives an engaged but
    // empty option list, while "d=" gives none. "%41" decodes to the name "A", and "%7C" decodes
    // to a literal "|" rather than an option separator.
    Write("a=1\rb=x+y|l%3D=o|=|bare|\nc=|\r\nd=\r\n%41=%7C");
    TSipura sipura;
    sipura.LoadFromFile(Path);
    ASSERT_EQ(sipura.Values.Count(), 5u);
    EXPECT_EQ(sipura.Values[0].Value, "1");
    EXPECT_FALSE(sipura.Values[0].Options);
    const auto& b = sipura.Values[1];
    EXPECT_EQ(b.Value, "x y");
    ASSERT_TRUE(b.Options);
    ASSERT_EQ(b.Options->Count(), 3u);
    EXPECT_EQ(b.Options->Items[0].Label, "l=");
    EXPECT_EQ(b.Options->Items[0].Value, "o");
    EXPECT_EQ(b.Options->Items[1].Label, "");
    EXPECT_EQ(b.Options->Items[1].Value, "");
    EXPECT_EQ(b.Options->Items[2].Label, "");  // an item without "=" is a value with no label
    EXPECT_EQ(b.Options->Items[2].Value, "bare");
    EXPECT_TRUE(sipura.Values[2].Options);
    EXPECT_TRUE(sipura.Values[2].Options->Empty());
    EXPECT_FALSE(sipura.Values[3].Options);
    EXPECT_EQ(sipura.Values[4].Name, "A");
    EXPECT_EQ(sipura.Values[4].Value, "|");

    // Loading an empty file leaves zero records, so a load replaces whatever the list held before.
    Write("");
    sipura.LoadFromFile(Path);
    EXPECT_EQ(sipura.Values.Count(), 0u);
}

TEST_F(EntryFile, ReadErrorsKeepEarlierFields)
{
    // Count is the number of records left after the error. The "stale" record always disappears,
    // so a load clears the list first. A record whose name decodes stays in the list even when its
    // value or options then fail, as in "b=%4" (2 records), while a bad name such as "%g" adds
    // nothing (1 record). An empty line counts as a missing "=".
    struct Case {
        std::string Bytes, Message;
        std::size_t Count;
    } cases[] = {
        {"a=1\r\nnoequals\r\nc=3\r\n", "Missing \"=\"", 1},
        {"a=1\r\n\r\nc=3\r\n", "Missing \"=\"", 1},
        {"a=1\n\n", "Missing \"=\"", 1},
        {"a=1\r\nb=%4\r\n", "Invalid hex digit", 2},
        {"a=1\r\nb=v|x=%zz\r\n", "Invalid hex digit", 2},
        {"a=1\r\n%g=v\r\n", "Invalid hex digit", 1},
    };
    for (const auto& c : cases) {
        Write(c.Bytes);
        TSipura sipura;
        sipura.Values.Add("stale");
        try {
            sipura.LoadFromFile(Path);
            ADD_FAILURE() << "no error for " << c.Bytes;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.Message) << c.Bytes;
        }
        ASSERT_EQ(sipura.Values.Count(), c.Count) << c.Bytes;
        EXPECT_EQ(sipura.Values[0].Name, "a");
    }

    TSipura sipura;
    sipura.Values.Add("stale");
    const std::string missing = (Dir / "gone.Sipura").string();
    // A file that cannot be opened gives the system error text after the path, and the list is
    // cleared in this case too.
    try {
        sipura.LoadFromFile(missing);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Cannot open file " + missing + ": No such file or directory");
    }
    EXPECT_EQ(sipura.Values.Count(), 0u);
}

// Size is not written to the file, so it comes back as 0. Reading and writing again must reproduce
// the first file byte for byte, even with escapes, CR/LF, a raw 0xFF byte, an all-empty option,
// and two names that differ only in case.
TEST_F(EntryFile, RoundTripKeepsEverythingButSize)
{
    TSipura sipura;
    auto& plain = sipura.Values.Add("n a|m=e%+");
    plain.Value = "v\r\n|=%+ \xFF";
    plain.Size = 20;
    AddChoice(sipura, "Same", "l=1", {{"l=1", "a|b"}, {" spaced ", ""}, {"L=1", "z"}});
    AddChoice(sipura, "same", "", {{"", ""}});
    sipura.SaveToFile(Path);
    const std::string first = Read();

    TSipura back;
    back.LoadFromFile(Path);
    ASSERT_EQ(back.Values.Count(), 3u);
    EXPECT_EQ(back.Values[0].Name, "n a|m=e%+");
    EXPECT_EQ(back.Values[0].Value, "v\r\n|=%+ \xFF");
    EXPECT_EQ(back.Values[0].Size, 0);
    EXPECT_EQ(back.BuildPostData(), sipura.BuildPostData());
    back.SaveToFile(Path);
    EXPECT_EQ(Read(), first);
}

TEST_F(EntryFile, CreateErrors)
{
    TSipura sipura;
    // The parent directory does not exist, so the save fails at creation. The second case has a
    // directory where the entry should be. Neither attempt may leave a file behind.
    const std::string nowhere = (Dir / "missing-dir" / "x.Sipura").string();
    try {
        sipura.SaveToFile(nowhere);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Cannot create file " + nowhere + ": No such file or directory");
    }
    fs::create_directory(Dir / "folder.Sipura");
    const std::string folder = (Dir / "folder.Sipura").string();
    try {
        sipura.SaveToFile(folder);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Cannot create file " + folder + ": Is a directory");
    }
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"folder.Sipura"});
}

// A write that fails part-way (here: the file size limit) keeps the previous
// entry whole and leaves no stray file behind.
TEST_F(EntryFile, FailedWriteKeepsThePreviousContent)
{
    Write("46=old\r\n");
    TSipura sipura;
    for (int i = 0; i < 1000; ++i)
        sipura.Values.Add(std::to_string(i)).Value = "a fairly long value to fill the file";

    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG ("File too large") instead
    // of ending the process. 1000 records of about 40 bytes each go well past the 1000-byte limit.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string message;
    try {
        sipura.SaveToFile(Path);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Stream write error: File too large");
    EXPECT_EQ(Read(), "46=old\r\n");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Home.Sipura"});
}

// The message an action ends with, "" when it ends well.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TSipura OneField(const std::string& value)
{
    TSipura sipura;
    sipura.Values.Add("46").Value = value;
    return sipura;
}

// A file without write permission is not replaced, not even by root, whose
// privileges would let the write through.
TEST_F(EntryFile, ReadOnlyEntryIsRefusedAndKept)
{
    // None of these modes gives the owner write permission. Mode 0600 is restored at the end of
    // each pass so that Write can overwrite the file on the next pass and TearDown can remove it.
    for (const auto mode : {0400, 0444, 0500}) {
        Write("46=old\r\n");
        ::chmod(Path.c_str(), mode);
        EXPECT_EQ(ErrorOf([&] { OneField("new").SaveToFile(Path); }), "Cannot create file " + Path + ": Permission denied") << mode;
        EXPECT_EQ(Read(), "46=old\r\n");
        EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Home.Sipura"});
        ::chmod(Path.c_str(), 0600);
    }
}

// A linked entry stays a link; the file it leads to gets the new content,
// through a chain of links too. A link leading nowhere is not replaced.
TEST_F(EntryFile, LinkedEntryReplacesItsTarget)
{
    // Path links to Middle.Sipura, which links to store/Real.Sipura, so the save must follow two
    // links to reach the regular file.
    fs::create_directory(Dir / "store");
    std::ofstream(Dir / "store" / "Real.Sipura", std::ios::binary) << "46=old\r\n";
    fs::create_symlink("store/Real.Sipura", Dir / "Middle.Sipura");
    fs::create_symlink("Middle.Sipura", Path);

    OneField("new").SaveToFile(Path);
    EXPECT_EQ(fs::read_symlink(Path), "Middle.Sipura");
    EXPECT_EQ(fs::read_symlink(Dir / "Middle.Sipura"), "store/Real.Sipura");
    EXPECT_EQ(Read(), "46=new\r\n");
    TSipura back;
    back.LoadFromFile(Path);
    EXPECT_EQ(back.Values[0].Value, "new");
    // Dir holds the two links and the store directory, and store still holds only Real.Sipura: the
    // new content replaced the target and left no second file.
    EXPECT_EQ(FilesInDir().size(), 3u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "store"), fs::directory_iterator()), 1);

    const std::string dangling = (Dir / "Gone.Sipura").string();
    // The link points at a file that does not exist; the save must fail instead of creating that
    // file through the link.
    fs::create_symlink("store/Missing.Sipura", dangling);
    EXPECT_EQ(ErrorOf([&] { OneField("new").SaveToFile(dangling); }), "Cannot create file " + dangling + ": No such file or directory");
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_FALSE(fs::exists(Dir / "store" / "Missing.Sipura"));
}

// Where no file can be made beside it, a writable entry is written in place;
// a new entry can't be made there at all.
TEST_F(EntryFile, UnwritableDirectoryWritesTheEntryInPlace)
{
    // The old value is longer than the new one, so finding exactly "46=new\r\n" afterwards shows
    // that the in-place write also cut off the old tail.
    Write("46=a much longer old value\r\n");
    const std::string fresh = (Dir / "New.Sipura").string();
    ::chmod(Dir.c_str(), 0500);
    // said is empty when WithoutPrivilege cannot run the action, and the test is then skipped. The
    // directory mode is restored to 0700 first, so TearDown can still remove it.
    const auto said = WithoutPrivilege([&] {
        return ErrorOf([&] { OneField("new").SaveToFile(Path); }) + "|"
            + ErrorOf([&] { OneField("new").SaveToFile(fresh); });
    });
    ::chmod(Dir.c_str(), 0700);
    if (!said)
        GTEST_SKIP() << NoUserNamespaces;
    EXPECT_EQ(*said, "|Cannot create file " + fresh + ": Permission denied");
    EXPECT_EQ(Read(), "46=new\r\n");
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"Home.Sipura"});
}

// The longest entry names leave no room for a suffix: the file beside the
// entry has a short name of its own.
TEST_F(EntryFile, LongestNamesAreWritten)
{
    // With ".Sipura" appended, the file names run from 249 to 256 bytes. Up to length 248 (255
    // bytes) the save must succeed and the file must read back. At 249 (256 bytes) it must fail
    // with "File name too long" and leave nothing in Dir.
    for (std::size_t length = 242; length <= 249; ++length) {
        const std::string name = std::string(length, 'n') + ".Sipura";
        const std::string path = (Dir / name).string();
        const std::string expected = length <= 248 ? "" : "Cannot create file " + path + ": File name too long";
        EXPECT_EQ(ErrorOf([&] { OneField("new").SaveToFile(path); }), expected) << length;
        EXPECT_EQ(FilesInDir(), length <= 248 ? std::vector<std::string>{name} : std::vector<std::string>{}) << length;
        if (length <= 248) {
            TSipura back;
            back.LoadFromFile(path);
            EXPECT_EQ(back.SaveToText(), "46=new\r\n");
            fs::remove(path);
        }
    }
}

// Only regular files are read or written: a FIFO, a device or a directory
// in an entry's place is refused at once, never waited on or read without
// end, and left as it was.
TEST_F(EntryFile, OnlyRegularFilesAreEntries)
{
    ::mkfifo((Dir / "Pipe.Sipura").c_str(), 0600);
    fs::create_symlink("/dev/zero", Dir / "Zero.Sipura");
    fs::create_symlink("Pipe.Sipura", Dir / "ToPipe.Sipura");
    fs::create_directory(Dir / "Folder.Sipura");
    const struct {
        const char* Name;
        std::string Reason;
    } cases[] = {
        {"Pipe.Sipura", "not a regular file"},
        {"Zero.Sipura", "not a regular file"},
        {"ToPipe.Sipura", "not a regular file"},
        {"Folder.Sipura", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = (Dir / c.Name).string();
        const auto status = fs::status(path).type();
        // Each load and save runs on its own thread, so an open that blocks on the FIFO shows up
        // as a timeout instead of hanging the whole test run.
        auto attempt = std::async(std::launch::async, [&] {
            TSipura sipura;
            return ErrorOf([&] { sipura.LoadFromFile(path); }) + "|" + ErrorOf([&] { sipura.SaveToFile(path); });
        });
        if (attempt.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting on the file";
            ::close(::open(path.c_str(), O_RDWR | O_NONBLOCK));  // lets a waiting open go on
        }
        EXPECT_EQ(attempt.get(),
                  "Cannot open file " + path + ": " + c.Reason + "|Cannot create file " + path + ": " + c.Reason);
        // The refused path must keep its file type: the FIFO, the link to /dev/zero and the
        // directory are neither replaced nor removed.
        EXPECT_EQ(fs::status(path).type(), status);
    }
    EXPECT_EQ(FilesInDir().size(), 4u);
}

TEST_F(EntryFile, LargerThanAnyPageCouldMakeIsNotRead)
{
    Write("46=x\r\n");
    // The size is one byte over 256 MiB; load must refuse the file from its size alone, before
    // reading any of it.
    fs::resize_file(Path, (std::uintmax_t{256} << 20) + 1);  // sparse: takes no room
    TSipura sipura;
    EXPECT_EQ(ErrorOf([&] { sipura.LoadFromFile(Path); }),
              "Cannot open file " + Path + ": it is larger than 256 MiB");
}

} // namespace
