/*
 * Helpers shared by the commands: printing help, building the credential source from options and
 * the environment, wording an exchange failure, and giving a TDeviceHttp its login provider.
 */
#include "Commands.h"

#include "Arguments.h"
#include "device/DeviceError.h"
#include "device/DeviceHttp.h"
#include "Terminal.h"

#ifdef DOVRANI_KEYRING
#include "DesktopKeyring.h"
#endif

#include <cstdlib>
#include <iostream>
#include <memory>

int ShowHelp(const char* help)
{
    std::cout << help;
    return 0;
}

TCredentialSource CredentialsFrom(const TArguments& arguments)
{
    // Without --password-file the path is empty; environment names are looked up with getenv.
    TCredentialSource source(arguments.Value("--password-file").value_or(""),
                             [](const char* name) { return std::getenv(name); });
    source.AllowBasic = arguments.Has("--allow-basic");
#ifdef DOVRANI_KEYRING
    // Opened at the first look-up; closed with the command, before the
    // program's own end.
    auto keyring = std::make_shared<TDesktopKeyring>();
    source.Keyring = [keyring](const std::string& address) { return keyring->Read(address); };
#endif
    return source;
}

std::string ExchangeFailure(const std::string& text, const DeviceError& error, const TLoginNotes& notes)
{
    // The login notes' hint, when there is one, replaces the device error's own text.
    std::string hint = notes.Hint();
    return text + ": " + Printable(hint.empty() ? error.what() : hint);
}

void UseLogin(TDeviceHttp& http, TCredentialsProvider provider)
{
    http.Credentials = std::move(provider);
}
