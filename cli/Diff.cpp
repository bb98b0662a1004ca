// diff: the settings that differ between two entries, versions of entries
// or adapters.
#include "Arguments.h"
#include "CliError.h"
#include "Commands.h"
#include "Compare.h"

#include <iostream>

int RunDiff(const std::vector<std::string>& words)
{
    TArguments arguments(words, {"--help", "--json", "--exit-code"}, {"--password-file", "--page"});
    if (arguments.Has("--help"))
        return ShowHelp(DiffHelp);
    const auto& operands =
        arguments.Operands(2, "dovrani-cli diff A B [--json] [--exit-code] [--page PATH] [--password-file FILE]");
    TCredentialSource credentials = CredentialsFrom(arguments);
    const auto pagePath = arguments.Value("--page");
    const TConfigurationSide left = LoadSide(operands[0], credentials, pagePath);
    const TConfigurationSide right = LoadSide(operands[1], credentials, pagePath);
    const TFieldComparison comparison = CompareSides(left, right);
    if (arguments.Has("--json"))
        PrintDifferencesJson(std::cout, comparison, left.Label, right.Label);
    else
        PrintDifferences(std::cout, comparison, left.Label, right.Label);
    std::cout.flush();
    // As git diff --exit-code: 1 when the two sides differ.
    if (arguments.Has("--exit-code") && comparison.Changed + comparison.OnlyLeft + comparison.OnlyRight > 0)
        return ExitFailed;
    return ExitOk;
}
