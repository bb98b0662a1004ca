// dovrani-cli and the logins the window keeps in the desktop keyring: run in
// a D-Bus session of its own with a real Secret Service (keyring_session.sh).
#include "CliProcess.h"
#include "files/FileReplace.h"
#include "platform/Keyring.h"
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(CliKeyring, LockedAdapterTakesTheLoginTheWindowKept)
{
    const fs::path folder = fs::temp_directory_path() / ("dovrani-cli-keyring-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    TSimulatorProcess simulator(DOVRANI_SIMULATOR, {"--password", "Sekrit-6"});
    TKeyring keyring;
    ASSERT_TRUE(keyring.Usable()) << keyring.WhyNot();
    // Empty values make RunCli leave both variables out of the child's environment, even if the
    // test itself has them set, so the login can only come from the keyring.
    const std::map<std::string, std::string> noPassword = {{"DOVRANI_PASSWORD", ""}, {"DOVRANI_USER", ""}};
    auto fetch = [&](const std::map<std::string, std::string>& environment) {
        return RunCli(DOVRANI_CLI, {"fetch", simulator.Address(), "Home"}, folder.string(), environment);
    };

    // The login is stored under the simulator's address; the fetch must succeed without the
    // password appearing in its output, its errors or the entry it writes.
    keyring.Store(simulator.Address(), {"admin", "Sekrit-6"});
    TCliResult kept = fetch(noPassword);
    EXPECT_EQ(kept.Status, 0) << kept.Err;
    EXPECT_EQ(kept.Out.find("Sekrit"), std::string::npos);
    EXPECT_EQ(kept.Err.find("Sekrit"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(folder / "Home.Sipura").find("Sekrit"), std::string::npos);

    // A wrong stored password makes the fetch exit 1, and the error names the keyring as the
    // source without showing the password.
    keyring.Store(simulator.Address(), {"admin", "Wrong-7"});
    TCliResult refused = fetch(noPassword);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("the adapter refused the login (password from the keyring)"), std::string::npos)
        << refused.Err;
    EXPECT_EQ(refused.Err.find("Wrong-7"), std::string::npos);

    // A password named for the command goes before the keyring's.
    TCliResult named = fetch({{"DOVRANI_PASSWORD", "Sekrit-6"}});
    // The keyring still holds Wrong-7 at this point, so a status of 0 shows that the environment's
    // password was used instead.
    EXPECT_EQ(named.Status, 0) << named.Err;

    // With the login forgotten and no password in the environment, nothing supplies a login, and
    // the adapter's demand for one is reported.
    keyring.Forget(simulator.Address());
    TCliResult forgotten = fetch(noPassword);
    EXPECT_EQ(forgotten.Status, 1);
    EXPECT_NE(forgotten.Err.find("the adapter asks for a login"), std::string::npos) << forgotten.Err;
    fs::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is made before the tests run and lives until RUN_ALL_TESTS returns.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
