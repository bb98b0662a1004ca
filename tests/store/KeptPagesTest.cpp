// The pages kept beside entries and their versions: written with the entry,
// moved to the version its content becomes, and carried by rename, delete,
// restore and bring back, while the entry files keep their bytes.
#include "store/EntryVersions.h"
#include "store/KeptPages.h"

#include "files/FileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class KeptPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("dovrani-pages-" + std::to_string(::getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Store = TEntryVersions(Dir.string());
        Pages = TKeptPages(Dir.string());
    }
    void TearDown() override { fs::remove_all(Dir); }

    // A fetch: the entry's new content with the page it came from.
    void Fetch(const std::string& file, const std::string& content, const std::string& page)
    {
        Store.Replace(file, content, CompressPage(page), TStateSource::Now(TKeptCause::Refresh));
    }

    fs::path Dir;
    TEntryVersions Store;
    TKeptPages Pages;
};

TEST_F(KeptPages, EveryVersionKeepsThePageItCameFrom)
{
    EXPECT_EQ(Pages.Current("Home.Sipura"), std::nullopt);
    Fetch("Home.Sipura", "1=a\r\n", "<body>page one");
    EXPECT_EQ(ReadWholeFile((Dir / "Home.Sipura").string()), "1=a\r\n");  // the entry as ever
    EXPECT_EQ(Pages.Current("Home.Sipura"), "<body>page one");
    struct stat status {};
    ASSERT_EQ(::stat(Pages.CurrentPath("Home.Sipura").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Kept as gzip, so that zcat reads it.
    const std::string packed = ReadWholeFile(Pages.CurrentPath("Home.Sipura"));
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");

    Fetch("Home.Sipura", "1=b\r\n", "<body>page two");
    auto versions = Store.List("Home.Sipura");
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(ReadWholeFile(versions[0].Path), "1=a\r\n");
    EXPECT_EQ(Pages.OfVersion("Home.Sipura", versions[0].Name), "<body>page one");
    EXPECT_EQ(Pages.Current("Home.Sipura"), "<body>page two");

    // The same content fetched again makes no version; the newer page stays.
    Fetch("Home.Sipura", "1=b\r\n", "<body>page three");
    EXPECT_EQ(Store.List("Home.Sipura").size(), 1u);
    EXPECT_EQ(Pages.Current("Home.Sipura"), "<body>page three");

    // Restoring the version brings its page back; what was current goes
    // with the version the current content becomes.
    Store.Restore("Home.Sipura", versions[0].Name);
    EXPECT_EQ(Pages.Current("Home.Sipura"), "<body>page one");
    versions = Store.List("Home.Sipura");
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(ReadWholeFile(versions[0].Path), "1=b\r\n");
    EXPECT_EQ(Pages.OfVersion("Home.Sipura", versions[0].Name), "<body>page three");

    // A content replaced without a page leaves the entry without one.
    Store.Replace("Home.Sipura", "1=c\r\n", std::nullopt, TStateSource::Now(TKeptCause::Refresh));
    EXPECT_EQ(Pages.Current("Home.Sipura"), std::nullopt);
    EXPECT_EQ(Pages.OfVersion("Home.Sipura", Store.List("Home.Sipura")[0].Name), "<body>page one");
}

TEST_F(KeptPages, RenameDeleteAndBringBackCarryThePages)
{
    Fetch("Home.Sipura", "1=a\r\n", "<body>old");
    Fetch("Home.Sipura", "1=b\r\n", "<body>new");
    Store.Rename("Home.Sipura", "Office.Sipura");
    EXPECT_EQ(Pages.Current("Home.Sipura"), std::nullopt);
    EXPECT_EQ(Pages.Current("Office.Sipura"), "<body>new");
    EXPECT_EQ(Pages.OfVersion("Office.Sipura", Store.List("Office.Sipura")[0].Name), "<body>old");

    Store.Delete("Office.Sipura");
    EXPECT_EQ(Pages.Current("Office.Sipura"), std::nullopt);
    const auto deleted = Store.ListDeleted();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(Pages.OfVersion("Office.Sipura", deleted[0].Last.Name), "<body>new");

    Store.BringBack("Office.Sipura");
    EXPECT_EQ(ReadWholeFile((Dir / "Office.Sipura").string()), "1=b\r\n");
    EXPECT_EQ(Pages.Current("Office.Sipura"), "<body>new");
}

TEST_F(KeptPages, ADamagedPageIsAnErrorWithAReason)
{
    const std::string packed = CompressPage(std::string(5000, 'x'));
    EXPECT_EQ(DecompressPage(packed), std::string(5000, 'x'));
    EXPECT_THROW(DecompressPage(packed.substr(0, packed.size() / 2)), std::runtime_error);
    EXPECT_THROW(DecompressPage("not gzip at all"), std::runtime_error);
    EXPECT_EQ(DecompressPage(CompressPage("")), "");
}

} // namespace
