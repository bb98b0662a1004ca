// Logins kept in a real desktop keyring: this program runs in a D-Bus
// session of its own with a Secret Service started for it
// (keyring_session.sh). What is checked is what the keyring holds, what the
// window gives the adapter after a restart, and that no password reaches a
// file of the program's.
#include "BoxScript.h"
#include "platform/Keyring.h"
#include "WindowFixture.h"
#include "platform/GradientControls.h"

namespace {

const std::string Address = "127.0.0.1:8080";
const std::string Password = "kept-Pa55word";
const std::string NewPassword = "changed-Pa55word";
const std::string Unkept = "never-kept-Pa55word";

class KeyringLogins : public WindowFixture {
protected:
    TBoxScript Script;

    void SetUp() override
    {
        WindowFixture::SetUp();
        Start();
        Form->DeviceAddress = Address;
        ASSERT_TRUE(Form->Login.Keyring.Usable()) << Form->Login.Keyring.WhyNot();
    }

    void TearDown() override
    {
        TKeyring().Forget(Address);
        Stop();
        ExpectSecretsNowhere({Password, NewPassword, Unkept});
        WindowFixture::TearDown();
    }

    // A restart of the program: the address comes back from the settings file.
    void Restart()
    {
        Stop();
        ExpectSecretsNowhere({Password, NewPassword, Unkept});
        Start();
    }

    std::optional<TCredentials> Challenge(bool refused = false)
    {
        return Form->HTTP.Credentials(TCredentialRequest{Address, "spa admin", "Digest", refused});
    }

    // What the keyring holds for the address, read as another program would.
    static std::optional<TCredentials> Kept()
    {
        TKeyring keyring;
        auto kept = keyring.Read(Address);
        EXPECT_TRUE(keyring.Usable()) << keyring.WhyNot();
        return kept;
    }

    void Forget()
    {
        OnNextModal([](QWidget*) {
            SettingsDialog->ForgetButton->click();
            SettingsDialog->CancelButton->click();
        });
        Form->ConfigurationAction->trigger();
    }
};

bool SameCredentials(const std::optional<TCredentials>& given, const std::string& user, const std::string& password)
{
    return given && given->User == user && given->Password == password;
}

TEST_F(KeyringLogins, RememberedAfterSuccessUsedAfterRestartThenForgotten)
{
    Script.Logins = {TLoginAnswer{"root", Password, true}};
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "root", Password));
    ASSERT_EQ(Script.LoginRequests.size(), 1u);
    EXPECT_TRUE(Script.LoginRequests[0].CanRemember);
    EXPECT_FALSE(Kept());  // not before the adapter took it
    Form->Login.ExchangeSucceeded();
    EXPECT_TRUE(SameCredentials(Kept(), "root", Password));

    Restart();
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "root", Password));
    EXPECT_EQ(Script.LoginRequests.size(), 1u);

    // The adapter's password changed: asked again, and the new one kept.
    Script.Logins = {TLoginAnswer{"root", NewPassword, true}};
    EXPECT_TRUE(SameCredentials(Challenge(true), "root", NewPassword));
    ASSERT_EQ(Script.LoginRequests.size(), 2u);
    EXPECT_TRUE(Script.LoginRequests[1].Refused);
    EXPECT_EQ(Script.LoginRequests[1].User, "root");
    Form->Login.ExchangeSucceeded();
    EXPECT_TRUE(SameCredentials(Kept(), "root", NewPassword));

    Forget();
    EXPECT_FALSE(Kept());
    Restart();
    Script.Logins = {TLoginAnswer{"admin", Unkept, false}};
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "admin", Unkept));
    EXPECT_EQ(Script.LoginRequests.size(), 3u);
}

TEST_F(KeyringLogins, KeptOnlyWhenAskedForAndTakenByTheAdapter)
{
    // Not asked for: given for the run only.
    Script.Logins = {TLoginAnswer{"admin", Unkept, false}};
    Form->Login.StartCommand();
    Challenge();
    Form->Login.ExchangeSucceeded();
    EXPECT_FALSE(Kept());

    // Asked for, but refused by the adapter, or the command failed.
    Script.Logins = {TLoginAnswer{"admin", Unkept, true}, std::nullopt, TLoginAnswer{"admin", Unkept, true}};
    Form->Login.StartCommand();
    Challenge(true);
    Challenge(true);
    Form->Login.StartCommand();
    Challenge();
    Form->Login.StartCommand();
    EXPECT_FALSE(Kept());
    EXPECT_EQ(Script.LoginRequests.size(), 4u);

    Restart();
    Script.Logins = {TLoginAnswer{"admin", Unkept, false}};
    Form->Login.StartCommand();
    Challenge();
    EXPECT_EQ(Script.LoginRequests.size(), 5u);
}

// In a run over many adapters the password typed once, to be remembered,
// is kept for each adapter that took it, once that adapter's part went
// through, and for no other.
TEST_F(KeyringLogins, InARunTheRememberedPasswordIsKeptForEachAdapterThatTookIt)
{
    const std::string others[] = {"127.0.0.1:8081", "127.0.0.1:8082"};
    const auto challenge = [&](const std::string& address) {
        return Form->HTTP.Credentials(TCredentialRequest{address, "spa admin", "Digest", false});
    };
    Script.Logins = {TLoginAnswer{"root", Password, true}};
    Form->Login.StartRun();
    EXPECT_TRUE(SameCredentials(challenge(Address), "root", Password));
    EXPECT_TRUE(SameCredentials(challenge(others[0]), "root", Password));
    EXPECT_TRUE(SameCredentials(challenge(others[1]), "root", Password));
    EXPECT_EQ(Script.LoginRequests.size(), 1u);
    EXPECT_FALSE(Kept());
    Form->Login.AdapterDone(others[0], true);
    Form->Login.AdapterDone(others[1], false);
    Form->Login.AdapterDone(Address, true);
    TKeyring keyring;
    EXPECT_TRUE(SameCredentials(Kept(), "root", Password));
    EXPECT_TRUE(SameCredentials(keyring.Read(others[0]), "root", Password));
    EXPECT_FALSE(keyring.Read(others[1]));
    keyring.Forget(others[0]);
}

}  // namespace

// A kept login carries the scheme it worked with; one kept before schemes
// were recorded reads as it always did and goes to Basic as before, while
// one kept for Digest makes a Basic challenge ask first.
TEST_F(KeyringLogins, AKeptLoginCarriesItsSchemeAndDigestOnesAskBeforeBasic)
{
    const TCredentialRequest basic{Address, "spa admin", "Basic", false};
    TKeyring keyring;
    keyring.Store(Address, TCredentials{"root", Password});
    auto old = Kept();
    ASSERT_TRUE(SameCredentials(old, "root", Password));
    EXPECT_EQ(old->Scheme, "");
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Form->HTTP.Credentials(basic), "root", Password));
    EXPECT_TRUE(Script.LoginRequests.empty());

    keyring.Store(Address, TCredentials{"root", Password, "Digest"});
    auto digest = Kept();
    ASSERT_TRUE(SameCredentials(digest, "root", Password));
    EXPECT_EQ(digest->Scheme, "Digest");
    Restart();
    Script.Logins = {std::nullopt};
    Form->Login.StartCommand();
    EXPECT_FALSE(Form->HTTP.Credentials(basic));
    ASSERT_EQ(Script.LoginRequests.size(), 1u);
    EXPECT_TRUE(Script.LoginRequests[0].PlainText);
    EXPECT_EQ(Script.LoginRequests[0].User, "root");
    EXPECT_TRUE(SameCredentials(Challenge(), "root", Password));
}
