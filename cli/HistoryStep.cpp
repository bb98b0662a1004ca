/*
 * Records a command's changes in the folder's history. THistoryStep keeps the folder, the commit
 * title and whether to push, and Finish commits and then pushes once, whether it is called
 * directly or from the destructor. A failed commit still lets the push run. Every failure goes to
 * standard error and is swallowed, so the history never changes the command's result. In JSON mode
 * the notes also go to standard error, leaving standard output to the JSON.
 */
#include "HistoryStep.h"

#include "Arguments.h"
#include "git/HistoryPush.h"
#include "git/HistoryRepository.h"
#include "text/Printable.h"

#include <iostream>

THistoryStep::THistoryStep(std::string folder, THistoryTitle title, const TArguments& arguments, bool json)
    : Folder(std::move(folder)), Title(std::move(title)), Push(!arguments.Has(NoPushOption)), Json(json)
{
}

THistoryStep::~THistoryStep()
{
    Finish();
}

void THistoryStep::Finish()
{
    if (Done)
        return;
    Done = true;
    try {
        // A folder without a repository is left alone without any note.
        if (!HasHistoryRepository(Folder))
            return;
        std::ostream& note = Json ? std::cerr : std::cout;
        try {
            const THistoryCommit commit = CommitFolder(Folder, Title);
            if (commit.Made)
                note << "History: " << commit.Id.substr(0, 12) << " " << Printable(commit.Title) << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "dovrani-cli: " << Printable(e.what()) << " (the next command's commit brings it in)"
                      << std::endl;
        }
        if (!Push)
            return;
        try {
            const THistoryPush pushed = PushHistory(Folder);
            if (pushed.Pushed > 0)
                note << "History pushed to " << Printable(pushed.Remote) << std::endl;
        } catch (const std::exception& e) {
            std::cerr << "dovrani-cli: " << Printable(e.what())
                      << " (the commits wait: dovrani-cli history push)" << std::endl;
        }
    } catch (...) {
        // Nothing of the history may end the command.
    }
}
