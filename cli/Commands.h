// The commands of dovrani-cli. Each takes the words after its name and
// returns the exit status, or throws a TCliError.
#pragma once

#include "Credentials.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class TArguments;
class TDeviceHttp;
class DeviceError;

int RunFetch(const std::vector<std::string>& words);
int RunSend(const std::vector<std::string>& words);
int RunDiff(const std::vector<std::string>& words);
int RunVersions(const std::vector<std::string>& words);
int RunChanges(const std::vector<std::string>& words);
int RunBackup(const std::vector<std::string>& words);
int RunAdapters(const std::vector<std::string>& words);
int RunProfile(const std::vector<std::string>& words);
int RunImport(const std::vector<std::string>& words);
int RunResync(const std::vector<std::string>& words);
// profile --all, after RunProfile read the command line.
int RunProfileAll(const TArguments& arguments);
int RunScan(const std::vector<std::string>& words);
int RunApply(const std::vector<std::string>& words);
int RunRename(const std::vector<std::string>& words);
// Renames entry `name` of `folder`, with its versions and list line; for
// rename and adapters rename.
int RenameNamedEntry(const std::string& folder, const std::string& name, const std::string& newName,
                     const TArguments& arguments);
int RunUpgrade(const std::vector<std::string>& words);
int RunReboot(const std::vector<std::string>& words);
int RunHistory(const std::vector<std::string>& words);

// The help texts: the program's and each command's.
extern const char* const ProgramHelp;
extern const char* const FetchHelp;
extern const char* const SendHelp;
extern const char* const DiffHelp;
extern const char* const VersionsHelp;
extern const char* const ChangesHelp;
extern const char* const BackupHelp;
extern const char* const AdaptersHelp;
extern const char* const ProfileHelp;
extern const char* const ImportHelp;
extern const char* const ResyncHelp;
extern const char* const ScanHelp;
extern const char* const ApplyHelp;
extern const char* const RenameHelp;
extern const char* const UpgradeHelp;
extern const char* const RebootHelp;
extern const char* const HistoryHelp;

// --since: a local date or moment (2026-12-16, 2026-12-16T02:30), a time in
// UTC (2026-12-16T02:00:00Z), or a span back from now (36h, 7d); 24 hours
// back when not given.
std::chrono::sys_seconds SinceOption(const std::optional<std::string>& text);

// Prints `help` on standard output.
int ShowHelp(const char* help);

// The password sources the command line and the environment name, with
// the keyring behind them where there is one.
TCredentialSource CredentialsFrom(const TArguments& arguments);

// `text` (one of the window's messages) with why the exchange failed.
std::string ExchangeFailure(const std::string& text, const DeviceError& error, const TLoginNotes& notes);

// Lets the exchanges of `http` answer a login with `provider`.
void UseLogin(TDeviceHttp& http, TCredentialsProvider provider);
