/*
 * Runs a command-line program as a child process and collects what it did. posix_spawn starts it
 * in a given folder with the test's environment, adjusted by a map of overrides. Its stdin is
 * /dev/null, or a pseudo-terminal that already holds the text to type. Its stdout and stderr go to
 * files, which are read and deleted once the child has been waited for. The result carries the
 * exit status, the peak resident memory and both outputs.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <stdlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// Reads the whole file as bytes and then unlinks it; a file that is missing reads as an empty
// string.
std::string ReadAndRemove(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ::unlink(path.c_str());
    return bytes.str();
}

// A pseudo-terminal: what is typed on its one end is read from the other.
class TTerminal {
public:
    ~TTerminal()
    {
        if (Master >= 0)
            ::close(Master);
    }
    void Open()
    {
        // O_NOCTTY keeps the test process from taking the terminal as its controlling terminal; a
        // failure at any of the three steps throws.
        Master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // ptsname returns a shared buffer, so the name is copied at once.
        SlaveName = ::ptsname(Master);
    }
    void Type(const std::string& text)
    {
        // Text written before the child starts waits in the terminal until the child reads it; a
        // short write throws.
        if (::write(Master, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("can't type on the pseudo-terminal");
    }
    const std::string& Name() const { return SlaveName; }

private:
    int Master = -1;
    std::string SlaveName;
};

} // namespace

TCliResult RunCli(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                  const std::map<std::string, std::string>& environment, const std::optional<std::string>& typed)
{
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        std::string text = *variable;
        // Inherited variables named in the map are dropped, and only non-empty values are added
        // back. For example, {"DOVRANI_PASSWORD", ""} removes an inherited DOVRANI_PASSWORD=x
        // entirely.
        if (environment.count(text.substr(0, text.find('='))) == 0)
            variables.push_back(text);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty())
            variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    // The output goes to files beside the folder, so that a test reading
    // the folder does not see them.
    const std::string out = folder + ".out." + std::to_string(::getpid());
    const std::string err = folder + ".err." + std::to_string(::getpid());
    // The terminal's other end stays open until the program has ended.
    TTerminal terminal;
    if (typed) {
        terminal.Open();
        terminal.Type(*typed);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child changes directory; the test's working directory is left as it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // With nothing to type, stdin is /dev/null, so the program finds no terminal to ask on.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, typed ? terminal.Name().c_str() : "/dev/null",
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("can't start " + program + ": " + std::strerror(failed));

    int status = 0;
    struct rusage usage {};
    // wait4 is retried when a signal interrupts it, and it also fills in the resource usage.
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            throw std::runtime_error("lost " + program);
    TCliResult result;
    // A child ended by a signal reports -1.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.MaxResidentKiB = usage.ru_maxrss;
    result.Out = ReadAndRemove(out);
    result.Err = ReadAndRemove(err);
    return result;
}
