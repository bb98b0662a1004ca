/*
 * Serves keyring look-ups from any thread through one worker thread that owns the Qt application
 * object. Read queues a request with a promise and blocks on its future. The worker, started by
 * the first Read, answers the requests in order.
 */
#include "DesktopKeyring.h"

#include "platform/Keyring.h"

#include <QCoreApplication>

TDesktopKeyring::~TDesktopKeyring()
{
    {
        std::lock_guard<std::mutex> hold(Lock);
        Ending = true;
    }
    HasRequest.notify_all();
    if (Worker.joinable())
        Worker.join();
}

std::optional<TCredentials> TDesktopKeyring::Read(const std::string& address)
{
    std::future<std::optional<TCredentials>> answer;
    {
        std::lock_guard<std::mutex> hold(Lock);
        // Started under the lock, so two first calls start one worker.
        if (!Worker.joinable())
            Worker = std::thread(&TDesktopKeyring::Serve, this);
        Requests.push_back({address, {}});
        answer = Requests.back().Answer.get_future();
    }
    HasRequest.notify_one();
    return answer.get();
}

// The keyring thread: the Qt application object, the keyring, and each
// request in turn until the end.
void TDesktopKeyring::Serve()
{
    static int argc = 1;
    static char name[] = "dovrani-cli";
    static char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    TKeyring keyring;
    for (;;) {
        std::unique_lock<std::mutex> hold(Lock);
        HasRequest.wait(hold, [&] { return Ending || !Requests.empty(); });
        // Returns only once Ending is set and the queue is empty, so every queued Read still gets
        // its answer.
        if (Requests.empty())
            return;
        TRequest request = std::move(Requests.front());
        Requests.pop_front();
        hold.unlock();
        try {
            request.Answer.set_value(keyring.Read(request.Address));
        } catch (...) {
            request.Answer.set_exception(std::current_exception());
        }
    }
}
