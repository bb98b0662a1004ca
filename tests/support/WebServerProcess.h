// Debian's lighttpd run as a child process on a free port of 127.0.0.1,
// serving one folder as it is, for the tests of the profiles adapters fetch
// from a web server; stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class TWebServerProcess {
public:
    // Where Debian installs it.
    static constexpr const char* Program = "/usr/sbin/lighttpd";
    static bool Installed();

    // Serves `folder` with a configuration file written into `workFolder`;
    // waits until it takes connections. Throws std::runtime_error when it
    // does not start.
    TWebServerProcess(const std::string& folder, const std::string& workFolder);
    ~TWebServerProcess();
    TWebServerProcess(const TWebServerProcess&) = delete;
    TWebServerProcess& operator=(const TWebServerProcess&) = delete;

    // "http://127.0.0.1:PORT"
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }

private:
    void Stop();

    pid_t Pid = -1;
    std::uint16_t Port = 0;
};
