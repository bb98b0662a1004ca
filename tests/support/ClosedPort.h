// A port of 127.0.0.1 bound but not listening for as long as the object
// lives: connecting to it is refused. An adapter that is switched off.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

class TClosedPort {
public:
    TClosedPort()
    {
        Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length);
        Port = ntohs(address.sin_port);
    }
    ~TClosedPort() { ::close(Socket); }
    TClosedPort(const TClosedPort&) = delete;
    TClosedPort& operator=(const TClosedPort&) = delete;
    std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }

private:
    int Socket = -1;
    int Port = 0;
};
