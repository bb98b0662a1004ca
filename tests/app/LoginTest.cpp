// Logins for a locked adapter, with no keyring at hand: the login box as the
// user sees it, and what the window answers the device exchange when the
// adapter asks for a login.
#include "BoxScript.h"
#include "dialogs/LoginDialog.h"
#include "ScriptedPeer.h"
#include "WindowFixture.h"
#include "platform/GradientControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Only Challenge targets this address; the run test below uses addresses of its own.
const std::string Address = "192.168.0.9:8080";
// TearDown checks that neither password's text turns up in any file of the program's, whether
// typed once or refused.
const std::string Password = "s3cret-Pass";
const std::string WrongPassword = "not-it-at-all";

// Each test starts the window with no keyring reachable and the adapter address set; logins come
// from Script, which answers each login box in turn and records the request it was shown.
class Logins : public WindowFixture {
protected:
    TBoxScript Script;

    void SetUp() override
    {
        WindowFixture::SetUp();
        // No keyring here, and never the one of the user running the tests.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        Start();
        Form->DeviceAddress = Address;
    }

    // Stop comes first, so whatever the window writes on stopping is among what
    // ExpectSecretsNowhere searches.
    void TearDown() override
    {
        Stop();
        // The settings file must exist, so the search for secrets covers a written file and cannot
        // pass because nothing was saved.
        EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
        ExpectSecretsNowhere({Password, WrongPassword});
        WindowFixture::TearDown();
    }

    // The adapter challenges, as the device exchange reports it.
    std::optional<TCredentials> Challenge(bool refused = false)
    {
        // `refused` tells the login side that the adapter turned down the credentials it was last
        // given; the realm and the Digest scheme are fixed.
        return Form->HTTP.Credentials(TCredentialRequest{Address, "spa admin", "Digest", refused});
    }

    static TLoginAnswer Typed(const std::string& password, const std::string& user = "admin")
    {
        // Remember is always false here, as no keyring can take it.
        return TLoginAnswer{user, password, false};
    }
};

bool SameCredentials(const std::optional<TCredentials>& given, const std::string& user, const std::string& password)
{
    // False on an empty answer; only user and password are compared, not the scheme or the
    // remember flag.
    return given && given->User == user && given->Password == password;
}

TEST_F(Logins, LoginBoxSaysWhoAsksAndHidesThePassword)
{
    // The realm carries markup to check that it is shown as plain text; the request is refused,
    // with remembering not possible and the reason given.
    TLoginDialog refused(TLoginRequest{"10.0.0.2", "spa <b>admin</b>", "admin", true, false,
                                       "No keyring service is running"});
    EXPECT_EQ(refused.Prompt->text(), "The adapter at 10.0.0.2 asks for a login to \"spa <b>admin</b>\".");
    EXPECT_EQ(refused.Prompt->textFormat(), Qt::PlainText);
    EXPECT_TRUE(refused.Refusal->isVisibleTo(&refused));
    EXPECT_EQ(refused.Refusal->text(), "The adapter refused the user name or password.");
    EXPECT_EQ(refused.UserEdit->text(), "admin");
    EXPECT_EQ(refused.PasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(refused.RememberBox->text(), "Remember the password in the keyring");
    EXPECT_FALSE(refused.RememberBox->isEnabled());
    EXPECT_TRUE(refused.RememberNote->isVisibleTo(&refused));
    EXPECT_TRUE(refused.RememberNote->text().startsWith("No keyring service is running"));

    // An empty realm drops the quoted part of the prompt; with remembering possible, the box is
    // enabled and the note is hidden.
    TLoginDialog first(TLoginRequest{"10.0.0.2", "", "admin", false, true, ""});
    EXPECT_EQ(first.Prompt->text(), "The adapter at 10.0.0.2 asks for a login.");
    EXPECT_FALSE(first.Refusal->isVisibleTo(&first));
    EXPECT_TRUE(first.RememberBox->isEnabled());
    EXPECT_FALSE(first.RememberNote->isVisibleTo(&first));
}

TEST_F(Logins, LoginBoxGivesWhatWasTypedOrNothingOnCancel)
{
    // An empty answerer brings back the real dialog, which OnNextModal then drives.
    SetLoginAnswerer({});  // the real box
    const TLoginRequest request{Address, "spa admin", "admin", false, true, ""};

    OnNextModal([](QWidget* window) {
        auto* dialog = qobject_cast<TLoginDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        // Focus starts on the password, as the user name comes filled in.
        EXPECT_EQ(dialog->focusWidget(), dialog->PasswordEdit);
        QTest::keyClicks(dialog->PasswordEdit, QString::fromStdString(Password));
        dialog->RememberBox->setChecked(true);
        // Return accepts the box with what was typed and the ticked box.
        QTest::keyClick(dialog->PasswordEdit, Qt::Key_Return);
    });
    const auto typed = LoginBox(request);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->User, "admin");
    EXPECT_EQ(typed->Password, Password);
    EXPECT_TRUE(typed->Remember);

    OnNextModal([](QWidget* window) {
        auto* dialog = qobject_cast<TLoginDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->PasswordEdit, "typed");
        // Cancel gives no answer, even with a password typed.
        dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(LoginBox(request));
}

TEST_F(Logins, AskedOnceThenGivenForTheRestOfTheRun)
{
    Script.Logins = {Typed(Password)};
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "admin", Password));
    ASSERT_EQ(Script.LoginRequests.size(), 1u);
    const TLoginRequest& asked = Script.LoginRequests[0];
    EXPECT_EQ(asked.Address, Address);
    EXPECT_EQ(asked.Realm, "spa admin");
    EXPECT_EQ(asked.User, "admin");
    EXPECT_FALSE(asked.Refused);
    EXPECT_FALSE(asked.CanRemember);
    EXPECT_EQ(asked.WhyNotRemember, "No keyring service is running");

    // After a successful exchange, the next command is given the same login without a box: the
    // count stays at 1.
    Form->Login.ExchangeSucceeded();
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "admin", Password));
    EXPECT_EQ(Script.LoginRequests.size(), 1u);
}

TEST_F(Logins, RefusedAsksAgainSayingSoAndCancelGivesUp)
{
    // The second answer is a cancelled box; the third is reached only by the next command.
    Script.Logins = {Typed(WrongPassword, "root"), std::nullopt, Typed(Password)};
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "root", WrongPassword));
    // The refused retry asks again, naming the user last given; the cancelled box yields no
    // credentials.
    EXPECT_FALSE(Challenge(true));  // cancelled
    ASSERT_EQ(Script.LoginRequests.size(), 2u);
    EXPECT_TRUE(Script.LoginRequests[1].Refused);
    EXPECT_EQ(Script.LoginRequests[1].User, "root");

    // The refused password is not given again: the next command asks.
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "admin", Password));
    ASSERT_EQ(Script.LoginRequests.size(), 3u);
    EXPECT_FALSE(Script.LoginRequests[2].Refused);
}

TEST_F(Logins, AtMostThreeTriesInOneCommand)
{
    // Three tries use "one" to "three"; Password is reached only in the next command.
    Script.Logins = {Typed("one"), Typed("two"), Typed("three"), Typed(Password)};
    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "admin", "one"));
    EXPECT_TRUE(SameCredentials(Challenge(true), "admin", "two"));
    EXPECT_TRUE(SameCredentials(Challenge(true), "admin", "three"));
    // A fourth refusal in one command is given nothing, and no box is shown: the count stays at 3.
    EXPECT_FALSE(Challenge(true));
    EXPECT_EQ(Script.LoginRequests.size(), 3u);

    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "admin", Password));
    EXPECT_EQ(Script.LoginRequests.size(), 4u);
}

// A run over many adapters: each has its own three tries; a password typed
// for one is offered to the next asking for the same realm and user before
// any box, a mistyped one to none; closing the box asks no more in the run.
TEST_F(Logins, InARunEachAdapterHasItsOwnTriesAndATypedPasswordGoesFirst)
{
    // Each call is one challenge from `address`; the defaults are a first try in the "spa admin"
    // realm.
    const auto challenge = [&](const std::string& address, bool refused = false, const std::string& realm = "spa admin") {
        return Form->HTTP.Credentials(TCredentialRequest{address, realm, "Digest", refused});
    };
    Script.Logins = {Typed("one"), Typed("two"), Typed("three"), Typed(Password), Typed("other"), std::nullopt};
    Form->Login.StartRun();
    EXPECT_TRUE(SameCredentials(challenge("10.0.0.1"), "admin", "one"));
    EXPECT_TRUE(SameCredentials(challenge("10.0.0.1", true), "admin", "two"));
    EXPECT_TRUE(SameCredentials(challenge("10.0.0.1", true), "admin", "three"));
    // Its fourth try gives nothing and shows no box, as in one command.
    EXPECT_FALSE(challenge("10.0.0.1", true));
    EXPECT_EQ(Script.LoginRequests.size(), 3u);

    // The next adapter asks for itself: none of the refused is offered.
    EXPECT_TRUE(SameCredentials(challenge("10.0.0.2"), "admin", Password));
    ASSERT_EQ(Script.LoginRequests.size(), 4u);
    EXPECT_EQ(Script.LoginRequests[3].Address, "10.0.0.2");
    // Those after it are given that password without a box ...
    EXPECT_TRUE(SameCredentials(challenge("10.0.0.3"), "admin", Password));
    EXPECT_EQ(Script.LoginRequests.size(), 4u);
    // ... and ask for their own when they refuse it, or ask for another realm.
    EXPECT_TRUE(SameCredentials(challenge("10.0.0.3", true), "admin", "other"));
    ASSERT_EQ(Script.LoginRequests.size(), 5u);
    EXPECT_TRUE(Script.LoginRequests[4].Refused);
    // No password typed so far matches "other realm", so a box is shown; it is closed, and the
    // answer is empty.
    EXPECT_FALSE(challenge("10.0.0.4", false, "other realm"));
    EXPECT_EQ(Script.LoginRequests.size(), 6u);
    EXPECT_TRUE(Form->Login.Closed());
    // Closed: no more boxes in this run, but a password typed is still offered.
    EXPECT_FALSE(challenge("10.0.0.5", false, "other realm"));
    EXPECT_TRUE(SameCredentials(challenge("10.0.0.6"), "admin", "other"));
    EXPECT_EQ(Script.LoginRequests.size(), 6u);
}

TEST_F(Logins, ForgetTheSavedPasswordAsksAgain)
{
    // The second answer is used only after the forget.
    Script.Logins = {Typed(Password), Typed(Password)};
    Form->Login.StartCommand();
    Challenge();

    TGradientButton* forget = SettingsDialog->ForgetButton;
    EXPECT_EQ(forget->text(), "Forget the saved password");
    // The forget button must overlap none of the address field, OK or Cancel, and its text must
    // fit its width.
    for (const QWidget* other : {static_cast<QWidget*>(SettingsDialog->AddressEdit), static_cast<QWidget*>(SettingsDialog->OkButton),
                                 static_cast<QWidget*>(SettingsDialog->CancelButton)})
        EXPECT_FALSE(forget->geometry().intersects(other->geometry()));
    EXPECT_LE(forget->fontMetrics().horizontalAdvance(forget->text()), forget->width());
    // The click disables the button but leaves the dialog open; Cancel then closes it without
    // undoing the forget.
    OnNextModal([forget](QWidget* dialog) {
        EXPECT_TRUE(forget->isEnabled());
        forget->click();
        EXPECT_FALSE(forget->isEnabled());
        EXPECT_TRUE(dialog->isVisible());
        SettingsDialog->CancelButton->click();
    });
    Form->ConfigurationAction->trigger();
    // Cancelling the settings keeps the address.
    EXPECT_EQ(Form->DeviceAddress, Address);

    Form->Login.StartCommand();
    EXPECT_TRUE(SameCredentials(Challenge(), "admin", Password));
    EXPECT_EQ(Script.LoginRequests.size(), 2u);
}

}  // namespace

// A login typed for Digest is not handed to a Basic challenge, which would
// send it readable: the box asks first, saying why, with the user name kept,
// and nothing goes out as Basic before the user answers.
TEST_F(Logins, ALoginGivenForDigestIsAskedForBeforeGoingAsBasic)
{
    const std::string page = "<html><form action=\"bsipura.spa\"><input name=1 value=b></form>";
    const auto refusal = [](const std::string& challenge) {
        return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge + "\r\nContent-Length: 0\r\n\r\n";
    };
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
    // Four exchanges in order: a Digest refusal, the page, a Basic refusal, the page; each
    // command's fetch uses two.
    TScriptedPeer peer({{{refusal("Digest realm=\"spa\", nonce=\"n1\", qop=\"auth\"")}},
                        {{ok}},
                        {{refusal("Basic realm=\"spa\"")}},
                        {{ok}}});
    std::vector<TLoginRequest> asked;
    std::vector<bool> basicSentBeforeAnswer;
    // Records each request, and whether any request the peer got before this box carried Basic
    // credentials.
    SetLoginAnswerer([&](const TLoginRequest& request) -> std::optional<TLoginAnswer> {
        asked.push_back(request);
        bool basic = false;
        for (const auto& bytes : peer.Received())
            basic = basic || bytes.find("Authorization: Basic") != std::string::npos;
        basicSentBeforeAnswer.push_back(basic);
        return Typed(Password, "root");
    });
    Form->Login.StartCommand();
    // The Digest refusal leads to the first box; the retry gets the page.
    EXPECT_EQ(Form->HTTP.Fetch(peer.Address()), page);
    Form->Login.ExchangeSucceeded();
    // Though kept for the run, the Digest login is not handed to the Basic refusal: the second box
    // is a plain-text one.
    Form->Login.StartCommand();
    EXPECT_EQ(Form->HTTP.Fetch(peer.Address()), page);

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_FALSE(asked[0].PlainText);
    EXPECT_TRUE(asked[1].PlainText);
    EXPECT_FALSE(asked[1].Refused);
    EXPECT_EQ(asked[1].User, "root");
    // Neither box came after Basic credentials had gone out.
    EXPECT_EQ(basicSentBeforeAnswer, (std::vector<bool>{false, false}));
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 4u);
    // Only the fourth request, sent after the second box was answered, carries the Basic header.
    EXPECT_NE(received[3].find("Authorization: Basic "), std::string::npos) << received[3];

    // A box built from the recorded request shows the plain-text note, with no refusal and the
    // user name kept.
    TLoginDialog box(asked[1]);
    EXPECT_TRUE(box.PlainTextNote->isVisibleTo(&box));
    EXPECT_EQ(box.PlainTextNote->text(),
              "The adapter now asks for a plain-text login: the password would cross the network readable.");
    EXPECT_FALSE(box.Refusal->isVisibleTo(&box));
    EXPECT_EQ(box.UserEdit->text(), "root");
}
