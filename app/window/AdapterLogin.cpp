#include "window/AdapterLogin.h"

#include "device/DeviceError.h"
#include "dialogs/LoginDialog.h"
#include "platform/Platform.h"

std::optional<TCredentials> TAdapterLogin::Answer(const TCredentialRequest& request)
{
    TKnown& known = Known[request.Address];
    if (!request.Refused && !known.Credentials && !known.KeyringRead) {
        known.KeyringRead = true;
        // The exchange's Escape and Cancel end this wait too.
        Keyring.Cancellable = true;
        known.Credentials = Keyring.Read(request.Address);
        Keyring.Cancellable = false;
        if (Keyring.Abandoned()) {
            known.KeyringRead = false;  // asked again by a later command
            GivenUp = true;
            ClosedByUser = true;
            throw DeviceCancelled("The exchange was cancelled");
        }
        if (known.Credentials)
            known.User = known.Credentials->User;
    }
    // A password kept for Digest never crossed the network readable; an
    // adapter that now asks for Basic gets it only once the user says so.
    const bool plainText = request.Scheme == "Basic" && known.Credentials && known.Credentials->Scheme == "Digest";
    if (request.Refused && !plainText) {
        // What was given is wrong: never given again, never kept.
        known.Credentials.reset();
        ToRemember.reset();
    } else if (known.Credentials && !plainText) {
        if (known.Credentials->Scheme != "Digest")
            known.Credentials->Scheme = request.Scheme;
        return known.Credentials;
    }

    if (Tries >= MaxTries) {
        GivenUp = true;
        return std::nullopt;
    }
    ++Tries;
    const bool canRemember = Keyring.Usable();
    TLoginRequest asked{request.Address, request.Realm, known.User, request.Refused && !plainText,
                        canRemember, canRemember ? std::string() : Keyring.WhyNot()};
    asked.PlainText = plainText;
    const auto typed = LoginBox(asked);
    if (!typed) {
        GivenUp = true;
        ClosedByUser = true;
        return std::nullopt;
    }

    known.User = typed->User;
    known.Credentials = TCredentials{typed->User, typed->Password, request.Scheme};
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
