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
        if (known.Credentials) {
            known.User = known.Credentials->User;
            known.UserChosen = true;
        }
    }
    // A password kept for Digest never crossed the network readable; an
    // adapter that now asks for Basic gets it only once the user says so.
    const bool plainText = request.Scheme == "Basic" && known.Credentials && known.Credentials->Scheme == "Digest";
    if (request.Refused && !plainText) {
        // What was given is wrong: never given again, never kept; typed for
        // this adapter, it is offered to no other.
        if (InRun && known.Credentials)
            for (TTyped& typed : RunTyped[request.Realm])
                if (typed.TypedFor == request.Address && typed.Credentials.User == known.Credentials->User
                    && typed.Credentials.Password == known.Credentials->Password)
                    typed.Refused = true;
        known.Credentials.reset();
        ToRemember.erase(request.Address);
    } else if (known.Credentials && !plainText) {
        if (known.Credentials->Scheme != "Digest")
            known.Credentials->Scheme = request.Scheme;
        return known.Credentials;
    }
    if (auto typed = plainText ? std::nullopt : TypedInRun(request, known)) {
        known.Credentials = typed;
        known.User = typed->User;
        return known.Credentials;
    }
    if (InRun && ClosedByUser)
        return std::nullopt;

    int& tries = InRun ? RunTries[request.Address] : Tries;
    if (tries >= MaxTries) {
        GivenUp = true;
        return std::nullopt;
    }
    ++tries;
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
    known.UserChosen = true;
    known.Credentials = TCredentials{typed->User, typed->Password, request.Scheme};
    if (typed->Remember)
        ToRemember.insert(request.Address);
    else
        ToRemember.erase(request.Address);
    if (InRun)
        KeepTyped(request, TTyped{*known.Credentials, typed->Remember, request.Address});
    return known.Credentials;
}

// A password typed in a run, kept for the others of its realm (once, however
// often it is typed).
void TAdapterLogin::KeepTyped(const TCredentialRequest& request, const TTyped& typed)
{
    std::vector<TTyped>& typedInRun = RunTyped[request.Realm];
    std::size_t index = 0;
    while (index < typedInRun.size() && (typedInRun[index].Credentials.User != typed.Credentials.User
                                         || typedInRun[index].Credentials.Password != typed.Credentials.Password))
        ++index;
    if (index == typedInRun.size())
        typedInRun.push_back(typed);
    else
        typedInRun[index] = typed;
    RunOffered.emplace(request.Address, index);
}

// A password typed in this run for the realm that this adapter was not
// given yet, the last typed first, for the user it would ask for; never a
// Digest password to a Basic challenge.
std::optional<TCredentials> TAdapterLogin::TypedInRun(const TCredentialRequest& request, const TKnown& known)
{
    if (!InRun)
        return std::nullopt;
    const auto realm = RunTyped.find(request.Realm);
    if (realm == RunTyped.end())
        return std::nullopt;
    for (std::size_t index = realm->second.size(); index-- > 0;) {
        const TTyped& typed = realm->second[index];
        if (typed.Refused || RunOffered.count({request.Address, index}) > 0
            || (known.UserChosen && known.User != typed.Credentials.User)
            || (request.Scheme == "Basic" && typed.Credentials.Scheme == "Digest"))
            continue;
        RunOffered.emplace(request.Address, index);
        if (typed.Remember)
            ToRemember.insert(request.Address);
        else
            ToRemember.erase(request.Address);
        TCredentials offered = typed.Credentials;
        offered.Scheme = request.Scheme;
        return offered;
    }
    return std::nullopt;
}

void TAdapterLogin::StartCommand()
{
    Tries = 0;
    GivenUp = false;
    ClosedByUser = false;
    ToRemember.clear();
    InRun = false;
    RunTries.clear();
    RunTyped.clear();
    RunOffered.clear();
}

void TAdapterLogin::StartRun()
{
    StartCommand();
    InRun = true;
}

void TAdapterLogin::ExchangeSucceeded()
{
    const std::set<std::string> addresses = std::move(ToRemember);
    ToRemember.clear();
    for (const std::string& address : addresses)
        if (const auto& credentials = Known[address].Credentials)
            Keyring.Store(address, *credentials);
}

void TAdapterLogin::AdapterDone(const std::string& address, bool succeeded)
{
    if (ToRemember.erase(address) == 0 || !succeeded)
        return;
    if (const auto& credentials = Known[address].Credentials)
        Keyring.Store(address, *credentials);
}

void TAdapterLogin::Forget(const std::string& address)
{
    Known.erase(address);
    ToRemember.erase(address);
    Keyring.Forget(address);
}
