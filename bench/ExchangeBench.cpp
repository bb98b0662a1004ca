// Fetching the adapter-shaped page from the device simulator over loopback,
// beside a bare Beast GET of the same URL: the floor the fetch is held to.
#include "DeviceHttp.h"
#include "SimulatorProcess.h"

#include <benchmark/benchmark.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

const TSimulatorProcess& Simulator()
{
    static TSimulatorProcess simulator(DOVRANI_SIMULATOR);
    return simulator;
}

void BM_Fetch(benchmark::State& state)
{
    TDeviceHttp device;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string page = device.Fetch(Simulator().Address());
        bytes += page.size();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Fetch)->Unit(benchmark::kMicrosecond);

// The floor: Beast's own client on one kept connection, reading into a
// string body, with nothing of cookies, limits or time limits.
void BareGet(beast::tcp_stream& stream, std::size_t& bytes)
{
    http::request<http::empty_body> request{http::verb::get, "/admin/advanced", 11};
    request.set(http::field::host, Simulator().Address());
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    bytes += response.body().size();
    benchmark::DoNotOptimize(response);
}

net::ip::tcp::endpoint SimulatorEndpoint()
{
    return {net::ip::make_address("127.0.0.1"), Simulator().Port()};
}

void BM_BareBeastGet(benchmark::State& state)
{
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(SimulatorEndpoint());
    std::size_t bytes = 0;
    for (auto _ : state)
        BareGet(stream, bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BareBeastGet)->Unit(benchmark::kMicrosecond);

// For scale: the same with a new connection for every GET, what a fetch
// would cost if it did not keep its connection.
void BM_BareBeastGetNewConnection(benchmark::State& state)
{
    net::io_context io;
    std::size_t bytes = 0;
    for (auto _ : state) {
        beast::tcp_stream stream(io);
        stream.connect(SimulatorEndpoint());
        BareGet(stream, bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BareBeastGetNewConnection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
