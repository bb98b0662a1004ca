/*
 * Starts the simulator as a child process with its standard output on a pipe, reads the first line
 * it prints to learn the port it listens on, and ends it with SIGTERM and a wait when the object
 * goes or when that line is not the expected one.
 */
#include "SimulatorProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace {

// The first line the simulator prints, "Listening on ADDRESS:PORT".
std::string FirstLine(int fd)
{
    std::string line;
    char c;
    // Reads one byte at a time, so nothing past the first newline is taken from the pipe; each
    // byte may wait up to 10 seconds, and the line ends at a newline, a timeout, end of file or
    // 200 bytes.
    while (line.size() < 200) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) <= 0 || ::read(fd, &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    return line;
}

} // namespace

TSimulatorProcess::TSimulatorProcess(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::string& bind, std::uint16_t port)
    : Bind(bind)
{
    std::vector<std::string> words = {program, std::to_string(port), "--bind", bind};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    int failed = posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        throw std::runtime_error("can't start " + program);
    }

    // The parent closed its write end above, so if the child exits before printing a newline,
    // FirstLine sees end of file instead of waiting out its timeout.
    std::string line = FirstLine(out[0]);
    ::close(out[0]);
    std::size_t colon = line.rfind(':');
    if (line.rfind("Listening on " + bind + ":", 0) != 0 || colon == std::string::npos) {
        // The constructor throws, so the destructor never runs; Stop here ends and reaps the
        // child.
        Stop();
        throw std::runtime_error("the simulator did not start: \"" + line + "\"");
    }
    ListenPort = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

TSimulatorProcess::~TSimulatorProcess()
{
    Stop();
}

void TSimulatorProcess::Stop()
{
    if (Pid > 0) {
        ::kill(Pid, SIGTERM);
        ::waitpid(Pid, nullptr, 0);
        Pid = -1;
    }
}
