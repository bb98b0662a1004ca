#include "window/AdapterLogin.h"

#include "dialogs/LoginDialog.h"
#include "platform/Platform.h"

std::optional<TCredentials> TAdapterLogin::Answer(const TCredentialRequest& request)
{
    TKnown& known = Known[request.Address];
    if (request.Refused) {
        // What was given is wrong: never given again, never kept.
        known.Credentials.reset();
        ToRemember.reset();
    } else {
        if (!known.Credentials && !known.KeyringRead) {
            known.KeyringRead = true;
            known.Credentials = Keyring.Read(request.Address);
            if (known.Credentials)
                known.User = known.Credentials->User;
        }
        if (known.Credentials)
            return known.Credentials;
    }

    if (Tries >= MaxTries) {
        GivenUp = true;
        return std::nullopt;
    }
    ++Tries;
    const bool canRemember = Keyring.Usable();
    const auto typed = LoginBox(TLoginRequest{request.Address, request.Realm, known.User, request.Refused,
                                              canRemember, canRemember ? std::string() : Keyring.WhyNot()});
    if (!typed) {
        GivenUp = true;
        ClosedByUser = true;
        return std::nullopt;
    }

    known.User = typed->User;
    known.Credentials = TCredentials{typed->User, typed->Password};
    if (typed->Remember)
        ToRemember = request.Address;
    else
        ToRemember.reset();
    return known.Credentials;
}

void TAdapterLogin::StartCommand()
{
    Tries = 0;
    GivenUp = false;
    ClosedByUser = false;
    ToRemember.reset();
}

void TAdapterLogin::ExchangeSucceeded()
{
    if (!ToRemember)
        return;
    const std::string address = *ToRemember;
    ToRemember.reset();
    if (const auto& credentials = Known[address].Credentials)
        Keyring.Store(address, *credentials);
}

void TAdapterLogin::Forget(const std::string& address)
{
    Known.erase(address);
    if (ToRemember == address)
        ToRemember.reset();
    Keyring.Forget(address);
}
