// The device simulator run as a child process on a free port of 127.0.0.1
// (or on a given address of 127.0.0.0/8 and port), for the tests and
// benchmarks; stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class TSimulatorProcess {
public:
    // Starts `program` with `port` (0: a free one) on `bind` and with
    // `arguments`, and waits until it listens. Throws std::runtime_error
    // when it does not start.
    TSimulatorProcess(const std::string& program, const std::vector<std::string>& arguments = {},
                      const std::string& bind = "127.0.0.1", std::uint16_t port = 0);
    ~TSimulatorProcess();
    TSimulatorProcess(const TSimulatorProcess&) = delete;
    TSimulatorProcess& operator=(const TSimulatorProcess&) = delete;

    std::uint16_t Port() const { return ListenPort; }
    std::string Address() const { return Bind + ":" + std::to_string(ListenPort); }

private:
    void Stop();

    std::string Bind;
    pid_t Pid = -1;
    std::uint16_t ListenPort = 0;
};
