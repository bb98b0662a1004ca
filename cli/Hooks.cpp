/*
 * Runs hook programs as child processes and reports why each failed, and keeps a pool of worker
 * threads that take queued hooks one at a time. RunHook builds the environment, spawns the program
 * with a pipe on its standard input and in its own process group, feeds it the input, then waits
 * until the deadline, after which it sends TERM and then KILL. The THookRunner workers share
 * Queue, Running and Failures under Lock and wake on Changed. Finish waits for an empty queue with
 * nothing running, and the destructor sets Ending so that workers return once the queue is
 * drained.
 */
#include "Hooks.h"

#include "text/Printable.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// posix_spawnp is given an explicit environment, so the process's own environment is read from
// here and then changed.
extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// Both ends of a pipe, closed on the way out.
struct TPipe {
    // -1 marks an end already closed, so both Close and the destructor skip it.
    int Ends[2] = {-1, -1};
    ~TPipe()
    {
        for (int end : Ends)
            if (end >= 0)
                ::close(end);
    }
    void Close(int which)
    {
        if (Ends[which] >= 0)
            ::close(Ends[which]);
        // Resetting to -1 keeps the destructor from closing the same descriptor a second time.
        Ends[which] = -1;
    }
};

// Writes `input` to the hook's standard input until it is all taken, the
// hook closes its end, or the deadline passes.
void Feed(int fd, std::string_view input, TClock::time_point deadline)
{
    while (!input.empty()) {
        // The time left is measured on every pass, and poll waits at most 1000 ms: with 2500 ms
        // left it waits 1000, so the deadline is checked again at least once a second.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0)
            return;
        pollfd ready{fd, POLLOUT, 0};
        // A timeout or an interrupted poll goes back to the deadline check rather than writing.
        if (::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000))) <= 0)
            continue;
        // The end is non-blocking, so a write may take only part of the input, and the rest is
        // sent on the next pass.
        const ssize_t written = ::write(fd, input.data(), input.size());
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return;  // EPIPE: the hook does not read it
        }
        input.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Waits for the child until the deadline; true once it ended.
bool WaitUntil(pid_t child, int& status, TClock::time_point deadline)
{
    for (;;) {
        // WNOHANG only polls. Any error other than EINTR counts as ended, so the loop cannot spin
        // on a child it can no longer wait for.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            return true;
        if (TClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

std::string RunHook(const THook& hook, std::chrono::milliseconds limit)
{
    TPipe input;
    // O_CLOEXEC keeps both ends out of the hook; the copy that dup2 makes onto its standard input
    // does not carry the flag.
    if (::pipe2(input.Ends, O_CLOEXEC) != 0)
        return std::string("cannot run ") + hook.Words[0] + ": " + std::strerror(errno);
    ::fcntl(input.Ends[1], F_SETFL, O_NONBLOCK);

    // A variable is dropped when the hook sets the same name, matched on the name followed by '=':
    // a hook setting EVENT drops "EVENT=x" but keeps "EVENTS=y". The hook's own pairs are then
    // appended.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view text(*variable);
        bool replaced = false;
        for (const auto& [name, value] : hook.Environment)
            replaced = replaced || (text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=');
        if (!replaced)
            environment.emplace_back(text);
    }
    for (const auto& [name, value] : hook.Environment)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    // argv needs non-const char*, and the hook is const, so its words are copied first.
    std::vector<std::string> words = hook.Words;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    // Its standard input the pipe, its standard output our standard error
    // (standard output may be JSON for a script); in a process group of its
    // own, so that a hook that runs others is ended whole.
    ::posix_spawn_file_actions_adddup2(&actions, input.Ends[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    // main ignores SIGPIPE and this thread may block signals. An empty mask and default handlers
    // for every signal keep the hook from inheriting either.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    // posix_spawnp searches PATH for the first word and returns an error number instead of setting
    // errno.
    const int error = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return "cannot run " + Printable(hook.Words[0]) + ": " + std::strerror(error);
    // Once the parent holds no read end, a hook that exits makes the writes fail with EPIPE
    // instead of blocking until the deadline.
    input.Close(0);

    // One deadline covers both feeding the input and waiting for the hook to end.
    const auto deadline = TClock::now() + limit;
    {
        // A hook that ends without reading its input makes the write fail
        // (EPIPE); the signal that comes with it is taken here, not left to
        // end the backup.
        sigset_t pipe, before;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, &before);
        Feed(input.Ends[1], hook.Input, deadline);
        // Closing the write end gives the hook end of file on its standard input.
        input.Close(1);
        const timespec none{0, 0};
        // A zero timeout takes every pending SIGPIPE before the old mask returns, so none is
        // delivered after the mask is restored.
        while (::sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    int status = 0;
    if (!WaitUntil(child, status, deadline)) {
        ::kill(-child, SIGTERM);
        if (!WaitUntil(child, status, TClock::now() + std::chrono::seconds(1))) {
            ::kill(-child, SIGKILL);
            // After SIGKILL the wait has no limit, so the child is always reaped.
            WaitUntil(child, status, TClock::time_point::max());
        }
        // A limit of 60000 ms gives "did not end within 60 s and was ended".
        const auto seconds = std::chrono::duration_cast<std::chrono::duration<double>>(limit).count();
        char text[64];
        std::snprintf(text, sizeof text, "did not end within %g s and was ended", seconds);
        return text;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended abnormally";
}

THookRunner::THookRunner(unsigned parallel, std::chrono::milliseconds limit) : Limit(limit)
{
    // A parallel count of 0 still starts one worker.
    for (unsigned i = 0; i < std::max(parallel, 1u); ++i)
        Workers.emplace_back([this] { Work(); });
}

THookRunner::~THookRunner()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Ending = true;
    }
    Changed.notify_all();
    for (auto& worker : Workers)
        worker.join();
}

void THookRunner::Start(THook hook)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Queue.push_back(std::move(hook));
    }
    Changed.notify_all();
}

std::vector<std::string> THookRunner::Finish()
{
    std::unique_lock<std::mutex> guard(Lock);
    // A popped hook has left the queue but may still be running, so Running must also reach zero.
    Changed.wait(guard, [this] { return Queue.empty() && Running == 0; });
    // Failures are handed over and emptied, so the next Finish reports only new ones.
    return std::exchange(Failures, {});
}

void THookRunner::Work()
{
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Changed.wait(guard, [this] { return Ending || !Queue.empty(); });
        // An empty queue after waking can only mean Ending. Hooks still queued are run first, even
        // while ending.
        if (Queue.empty())
            return;
        THook hook = std::move(Queue.front());
        Queue.pop_front();
        ++Running;
        // The lock is released while the hook runs, so Start and the other workers are not held
        // up.
        guard.unlock();
        const std::string failed = RunHook(hook, Limit);
        guard.lock();
        --Running;
        if (!failed.empty())
            Failures.push_back("the " + hook.Option + " hook" + (hook.About.empty() ? "" : " for " + Printable(hook.About))
                               + " failed: " + failed);
        // Both Finish and idle workers wait on Changed, so all of them are woken.
        Changed.notify_all();
    }
}
