// The programs a backup runs when an adapter changed, failed, and at the
// end (--on-change, --on-failure, --on-done): each run as its own argument
// vector (no shell) with the event in its environment and the changes on
// its standard input, its output sent to standard error, bounded in time
// (then its process group is ended), a few at a time on threads of their
// own so that the backup goes on meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct THook {
    std::string Option;                // "--on-change", for the report
    std::vector<std::string> Words;    // the program and its arguments
    std::vector<std::pair<std::string, std::string>> Environment;  // added to the backup's own
    std::string Input;                 // its standard input
    std::string About;                 // whom it ran for, for the report ("front")
};

// Runs one hook and waits for it, at most `limit`: then its process group
// gets SIGTERM, and SIGKILL a second later. Returns why it failed ("exit
// status 3", "killed by signal 9", "did not end within 60 s", "cannot run
// /x: No such file or directory"); empty when it ended with status 0.
std::string RunHook(const THook& hook, std::chrono::milliseconds limit);

class THookRunner {
public:
    // At most `parallel` hooks at once, each bounded by `limit`.
    THookRunner(unsigned parallel, std::chrono::milliseconds limit);
    // Waits for every hook queued.
    ~THookRunner();
    THookRunner(const THookRunner&) = delete;
    THookRunner& operator=(const THookRunner&) = delete;

    // Queues a hook; returns at once. Safe from any thread.
    void Start(THook hook);
    // Waits until every hook queued has ended; returns the failures, each
    // as "the --on-change hook for front failed: exit status 3", and
    // forgets them.
    std::vector<std::string> Finish();

private:
    void Work();

    std::chrono::milliseconds Limit;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<THook> Queue;
    std::size_t Running = 0;
    bool Ending = false;
    std::vector<std::string> Failures;
    std::vector<std::thread> Workers;
};
