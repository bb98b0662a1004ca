#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"

int RunDiff(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json"}, {"--password-file"});
    if (arguments.Has("--help"))
        return ShowHelp(DiffHelp);
    throw UsageError("diff is not available");
}
