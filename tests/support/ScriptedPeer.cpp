/*
 * Serves the scripted connections on a worker thread. The constructor binds the listener, then
 * starts Run, which takes one connection per script entry in order. ReadRequest and ReadMore
 * gather the bytes into a per-connection `pending` buffer. Answer writes the replies. Each byte
 * read is also copied into Connections under Lock for Received. Every blocking wait polls in
 * PollMillis steps and checks Stopping, so the destructor can join within about one step.
 */
#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

// How often blocked calls look whether the peer is being stopped.
constexpr int PollMillis = 20;

int Listen(std::uint16_t port, std::uint16_t& bound, const std::string& on = "127.0.0.1")
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, on.c_str(), &address.sin_addr) != 1 || (ntohl(address.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("not a loopback address: " + on);
    // Not inherited by the programs a test starts, whose descriptors it counts.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("can't listen on port " + std::to_string(port) + ": " + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // With port 0 the kernel picks a free port, and getsockname reads back which one.
    bound = ntohs(address.sin_port);
    return fd;
}

// False once the client has gone.
bool SendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a client that has gone return an error instead of raising
        // SIGPIPE.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Size of the first whole request in `bytes` (of its head only when
// `headOnly`), 0 while it is incomplete.
std::size_t RequestSize(const std::string& bytes, bool headOnly)
{
    std::size_t headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return 0;
    std::size_t size = headEnd + 4;
    std::string head = bytes.substr(0, size);
    // The marker is 18 characters long, so at + 18 is the first digit. stoul stops at the
    // following "\r". For "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", the head is 40 bytes
    // and size is 43.
    std::size_t at = head.find("\r\nContent-Length: ");
    if (at != std::string::npos && !headOnly)
        size += std::stoul(head.substr(at + 18));
    return bytes.size() >= size ? size : 0;
}

} // namespace

TScriptedPeer::TScriptedPeer(std::vector<TConnection> script, std::uint16_t port, const std::string& address)
    : Script(std::move(script)), ListenAddress(address)
{
    // The listener is bound before the worker starts, so Run never sees an unset Listener.
    Listener = Listen(port, ListenPort, address);
    Worker = std::thread([this] { Run(); });
}

TScriptedPeer::TScriptedPeer(std::string answer)
    : TScriptedPeer(std::vector<TConnection>{{{std::move(answer)}, true}})
{
}

TScriptedPeer::~TScriptedPeer()
{
    // The flag is set before joining, so Accept, ReadMore, Answer and the Late wait all return
    // within one poll step.
    Stopping = true;
    Worker.join();
    ::close(Listener);
}

std::vector<std::string> TScriptedPeer::Received() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Connections;
}

void TScriptedPeer::Run()
{
    for (const auto& connection : Script) {
        int fd = Accept();
        if (fd < 0)
            return;
        std::size_t index;
        {
            std::lock_guard<std::mutex> guard(Lock);
            // An empty slot is reserved under the lock, so Received shows this connection as soon
            // as it is accepted.
            index = Connections.size();
            Connections.emplace_back();
        }
        std::string pending;
        bool headOnly = connection.AnswerAfterHead;
        bool open = ReadRequest(fd, index, pending, headOnly);
        for (std::size_t i = 0; open && i < connection.Answers.size(); ++i) {
            Answer(fd, connection.Answers[i], connection.Pace);
            // The next request is awaited only between answers. Once the last answer is sent,
            // CloseAfter decides whether to keep reading.
            if (i + 1 < connection.Answers.size())
                open = ReadRequest(fd, index, pending, headOnly);
        }
        if (!connection.Late.empty()) {
            // Waits here until SendLate sets LateAsked, or until the client closes or the peer
            // stops.
            while (open && !LateAsked && !Stopping)
                std::this_thread::sleep_for(std::chrono::milliseconds(PollMillis));
            if (open)
                SendAll(fd, connection.Late);
            ::close(fd);
            // Set even when nothing could be sent, so SendLate never waits forever.
            LateSent = true;
            continue;
        }
        // A head-only connection closes at once and leaves its body unread.
        while (open && !connection.CloseAfter && !headOnly)
            open = ReadMore(fd, index, pending);
        ::close(fd);
    }
}

void TScriptedPeer::SendLate()
{
    LateAsked = true;
    while (!LateSent)
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMillis));
}

int TScriptedPeer::Accept()
{
    while (!Stopping) {
        pollfd waiting{Listener, POLLIN, 0};
        if (::poll(&waiting, 1, PollMillis) > 0)
            return ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    return -1;
}

void TScriptedPeer::Answer(int fd, const std::string& bytes, std::chrono::milliseconds pace)
{
    if (pace.count() == 0) {
        SendAll(fd, bytes);
        return;
    }
    // Sends one byte per call with a pause between bytes. It ends early on Stopping or on a failed
    // send.
    for (std::size_t i = 0; i < bytes.size() && !Stopping && SendAll(fd, bytes.substr(i, 1)); ++i)
        std::this_thread::sleep_for(pace);
}

// Reads until a whole request has arrived and takes it out of `pending`.
bool TScriptedPeer::ReadRequest(int fd, std::size_t index, std::string& pending, bool headOnly)
{
    std::size_t size;
    while ((size = RequestSize(pending, headOnly)) == 0)
        if (!ReadMore(fd, index, pending))
            return false;
    // Removes only this request, so a second one already in `pending` is found by the next call.
    pending.erase(0, size);
    return true;
}

// Waits for more bytes and records them; false once the client has closed
// or the peer is being stopped.
bool TScriptedPeer::ReadMore(int fd, std::size_t index, std::string& pending)
{
    while (!Stopping) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, PollMillis) <= 0)
            continue;
        char chunk[65536];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        pending.append(chunk, static_cast<std::size_t>(n));
        // Received copies Connections from the test's thread, so appending here needs the lock.
        std::lock_guard<std::mutex> guard(Lock);
        Connections[index].append(chunk, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

std::uint16_t ClosedPort()
{
    // The port is bound and closed at once, leaving a port that nothing listens on at that moment.
    std::uint16_t port = 0;
    ::close(Listen(0, port));
    return port;
}
