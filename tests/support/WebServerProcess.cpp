#include "WebServerProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace {

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port of 127.0.0.1 free a moment ago.
std::uint16_t FreePort()
{
    // Binding to port 0 makes the kernel choose a port, which getsockname reads back; the socket
    // is closed before returning, so another process may take the port before lighttpd binds it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    // A connect that succeeds means something listens on the port; the socket is closed at once
    // either way.
    bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

} // namespace

bool TWebServerProcess::Installed()
{
    return ::access(Program, X_OK) == 0;
}

TWebServerProcess::TWebServerProcess(const std::string& folder, const std::string& workFolder)
    : Port(FreePort())
{
    const std::string config = workFolder + "/lighttpd.conf";
    {
        std::ofstream out(config);
        out << "server.document-root = \"" << folder << "\"\n"
            << "server.bind = \"127.0.0.1\"\n"
            << "server.port = " << Port << "\n"
            << "server.errorlog = \"" << workFolder << "/lighttpd-error.log\"\n"
            << "mimetype.assign = (\".xml\" => \"text/xml\")\n";
        if (!out)
            throw std::runtime_error("can't write " + config);
    }
    // -D keeps lighttpd in the foreground, so Pid stays the server's own process for Stop to
    // signal.
    std::vector<std::string> words = {Program, "-D", "-f", config};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&Pid, Program, nullptr, nullptr, argv.data(), environ) != 0) {
        Pid = -1;
        throw std::runtime_error(std::string("can't start ") + Program);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(Port)) {
        // waitpid with WNOHANG returns Pid only once the server has exited, and that call also
        // reaps it; Pid is then cleared so Stop neither signals nor waits on a process that is
        // gone.
        const bool ended = ::waitpid(Pid, nullptr, WNOHANG) == Pid;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            if (ended)
                Pid = -1;
            Stop();
            throw std::runtime_error("lighttpd did not start on port " + std::to_string(Port) + " (see "
                                     + workFolder + "/lighttpd-error.log)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TWebServerProcess::~TWebServerProcess()
{
    Stop();
}

void TWebServerProcess::Stop()
{
    if (Pid > 0) {
        ::kill(Pid, SIGTERM);
        ::waitpid(Pid, nullptr, 0);
        Pid = -1;
    }
}
