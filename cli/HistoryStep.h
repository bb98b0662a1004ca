// The commit to the folder's History.git (where it has one) of a command
// that kept states, made as the command ends, however it ends, and pushed
// to the repository's remote unless --no-push. A commit or push that fails
// is told on standard error and waits for the next command: the command's
// own result and status stand.
#pragma once

#include "git/HistoryCommit.h"

#include <string>

class TArguments;

// The option every such command takes.
inline constexpr const char* NoPushOption = "--no-push";

class THistoryStep {
public:
    // `json`: the command's standard output is JSON, so its note goes to
    // standard error.
    THistoryStep(std::string folder, THistoryTitle title, const TArguments& arguments, bool json = false);
    ~THistoryStep();
    THistoryStep(const THistoryStep&) = delete;
    THistoryStep& operator=(const THistoryStep&) = delete;

    // Commits (and pushes) now; a second call does nothing.
    void Finish();

private:
    std::string Folder;
    THistoryTitle Title;
    bool Push;
    bool Json;
    bool Done = false;
};
