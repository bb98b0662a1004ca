// fetch and send: what the window's two gestures on the adapter do, with
// the same files and texts.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "DeviceHttp.h"
#include "Entries.h"
#include "Terminal.h"

#include <unistd.h>

#include <iostream>

namespace {

const std::set<std::string> PasswordOption = {"--password-file"};

} // namespace

int RunFetch(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help"}, PasswordOption);
    if (arguments.Has("--help"))
        return ShowHelp(FetchHelp);
    const auto& operands = arguments.Operands(2, "dovrani-cli fetch ADDRESS NAME [--password-file FILE]");
    const std::string& address = operands[0];
    const std::string& name = operands[1];
    CheckEntryName(name);
    TCredentialSource credentials = CredentialsFrom(arguments);

    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    std::cout << "Copying Sipura configuration to " << name << std::endl;
    try {
        FetchIntoEntry(http, address, ".", name);
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to get configuration from Sipura", e, notes));
    }
    std::cout << "Sipura configuration copied to " << name << std::endl;
    return ExitOk;
}

int RunSend(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--yes"}, PasswordOption);
    if (arguments.Has("--help"))
        return ShowHelp(SendHelp);
    const auto& operands = arguments.Operands(2, "dovrani-cli send ADDRESS NAME [--yes] [--password-file FILE]");
    const std::string& address = operands[0];
    const std::string& name = operands[1];
    CheckEntryName(name);
    const bool ask = !arguments.Has("--yes");
    if (ask && !IsTerminal(STDIN_FILENO))
        throw TCliError(ExitRefused, "not sent: there is no terminal to ask on; add --yes to send " + name
                                         + " without asking");
    TCredentialSource credentials = CredentialsFrom(arguments);

    TSipura entry;
    entry.LoadFromFile(EntryPath(".", name));
    TDeviceHttp http;
    TLoginNotes notes;
    UseLogin(http, credentials.Provider(address, notes));
    if (ask) {
        if (!AskYesNo("Are you sure you want to overwrite your current Sipura configuration with the " + name
                      + " configuration"))
            throw TCliError(ExitRefused, "not sent: not confirmed");
    }

    std::cout << "Copying " << name << " to Sipura" << std::endl;
    try {
        http.Send(address, entry.BuildPostData());
    } catch (const DeviceError& e) {
        throw TCliError(ExitFailed, ExchangeFailure("Unable to save configuration to Sipura", e, notes));
    }
    std::cout << name << " copied to Sipura" << std::endl;
    return ExitOk;
}
