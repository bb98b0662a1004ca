#include "Commands.h"

#include "Arguments.h"
#include "DeviceError.h"
#include "DeviceHttp.h"
#include "Terminal.h"

#include <cstdlib>
#include <iostream>

int ShowHelp(const char* help)
{
    std::cout << help;
    return 0;
}

TCredentialSource CredentialsFrom(const TArguments& arguments)
{
    TCredentialSource source(arguments.Value("--password-file").value_or(""),
                             [](const char* name) { return std::getenv(name); });
    return source;
}

std::string ExchangeFailure(const std::string& text, const DeviceError& error, const TLoginNotes& notes)
{
    std::string hint = notes.Hint();
    return text + ": " + Printable(hint.empty() ? error.what() : hint);
}

void UseLogin(TDeviceHttp&, TCredentialsProvider)
{
}
