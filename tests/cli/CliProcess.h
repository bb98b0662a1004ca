// dovrani-cli run as a child process in a folder, for the tests and the
// benchmark.
#pragma once

#include <sys/resource.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct TCliResult {
    int Status = -1;          // the exit status; -1 when it did not exit
    std::string Out, Err;     // what it wrote on standard output and error
    long MaxResidentKiB = 0;  // its peak resident memory (ru_maxrss)
};

// Runs `program` with `arguments` in `folder`, with the environment of the
// test plus `environment` (an empty value removes a variable). Waits for it
// to end. With `typed`, standard input is a terminal on which `typed` has
// been typed.
TCliResult RunCli(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                  const std::map<std::string, std::string>& environment = {},
                  const std::optional<std::string>& typed = std::nullopt);
