// A TCP listener on a loopback address (127.0.0.1 unless told) for the
// exchange tests. It plays a script to the connections it accepts, one
// after the other, and records every byte each of them brought, so that
// tests can check requests byte for byte and try every kind of answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TScriptedPeer {
public:
    // What the peer does on one connection.
    struct TConnection {
        // Sent one after the other, each once a whole request (head and
        // "Content-Length" bytes of body) has arrived.
        std::vector<std::string> Answers;
        // Close once the answers are sent (right after the first request
        // when there are none); otherwise read on until the client closes.
        bool CloseAfter = true;
        // When set: sent after the answers once the test calls SendLate(),
        // unasked, and then the connection closes.
        std::string Late = {};
        // Answer as soon as a request head has arrived, without waiting for
        // its body, and close right after the answers, leaving the rest of
        // the request unread.
        bool AnswerAfterHead = false;
        // When set, the answers go out one byte at a time, this long apart.
        std::chrono::milliseconds Pace = {};
    };

    // Listens on `port` (0: any free one) of the loopback address `host`;
    // throws std::runtime_error when that port can't be had.
    explicit TScriptedPeer(std::vector<TConnection> script, std::uint16_t port = 0, std::string host = "127.0.0.1");
    // One connection, one answer, then close.
    explicit TScriptedPeer(std::string answer);
    ~TScriptedPeer();
    TScriptedPeer(const TScriptedPeer&) = delete;
    TScriptedPeer& operator=(const TScriptedPeer&) = delete;

    std::uint16_t Port() const { return ListenPort; }
    // The host, ":" and the port: the device address to use.
    std::string Address() const { return Host + ":" + std::to_string(ListenPort); }

    // The bytes received on each connection accepted so far, in order.
    std::vector<std::string> Received() const;

    // Lets the current connection send its Late bytes; returns once it has
    // sent them and closed.
    void SendLate();

private:
    void Run();
    int Accept();
    bool ReadRequest(int fd, std::size_t index, std::string& pending, bool headOnly);
    void Answer(int fd, const std::string& bytes, std::chrono::milliseconds pace);
    bool ReadMore(int fd, std::size_t index, std::string& pending);

    std::vector<TConnection> Script;
    std::string Host;
    int Listener = -1;
    std::uint16_t ListenPort = 0;
    std::atomic<bool> Stopping{false};
    std::atomic<bool> LateAsked{false}, LateSent{false};
    mutable std::mutex Lock;
    std::vector<std::string> Connections;
    std::thread Worker;
};

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort();
