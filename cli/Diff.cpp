// diff: the settings that differ between two entries, versions of entries
// or adapters.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Compare.h"

#include <iostream>

int RunDiff(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json", "--exit-code", "--allow-basic"}, {"--password-file", "--page"});
    if (arguments.Has("--help"))
        return ShowHelp(DiffHelp);
    const auto& operands =
        arguments.Operands(2, "dovrani-cli diff A B [--json] [--exit-code] [--page PATH] [--password-file FILE]");
    TCredentialSource credentials = CredentialsFrom(arguments);
    const auto pagePath = arguments.Value("--page");
    const bool exitCode = arguments.Has("--exit-code");
    // With --exit-code, 1 says "differ" and nothing else: a failed exchange
    // ends with its own status.
    const auto load = [&](const std::string& operand) {
        try {
            return LoadSide(operand, credentials, pagePath);
        } catch (const TCliError& e) {
            if (exitCode && e.Status == ExitFailed)
                throw TCliError(ExitDiffFailed, e.what());
            throw;
        }
    };
    const TConfigurationSide left = load(operands[0]);
    const TConfigurationSide right = load(operands[1]);
    const TFieldComparison comparison = CompareSides(left, right);
    if (arguments.Has("--json"))
        PrintDifferencesJson(std::cout, comparison, left.Label, right.Label);
    else
        PrintDifferences(std::cout, comparison, left.Label, right.Label);
    std::cout.flush();
    // As git diff --exit-code: 1 when the two sides differ.
    if (exitCode && comparison.Changed + comparison.OnlyLeft + comparison.OnlyRight > 0)
        return ExitFailed;
    return ExitOk;
}
