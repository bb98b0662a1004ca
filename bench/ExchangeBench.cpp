// Fetching the adapter-shaped page from the device simulator over loopback,
// beside a bare Beast GET of the same URL: the floor the fetch is held to.
#include "device/DeviceHttp.h"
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

void ReportBytes(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["page_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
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
    ReportBytes(state, bytes);
}
BENCHMARK(BM_Fetch)->Unit(benchmark::kMicrosecond);

// Beast reads as much as its buffer has room for; a buffer grown to 64 KiB
// beforehand reads the page in as few calls as the fetch does.
constexpr std::size_t ReadBufferSize = 64 * 1024;

// The floor: Beast's own blocking client on one kept connection, reading
// into a string body, with nothing of cookies, limits or time limits.
void BareGet(beast::tcp_stream& stream, beast::flat_buffer& buffer, std::size_t& bytes)
{
    http::request<http::empty_body> request{http::verb::get, "/admin/advanced", 11};
    request.set(http::field::host, Simulator().Address());
    http::write(stream, request);
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    bytes += response.body().size();
    benchmark::DoNotOptimize(response);
}

net::ip::tcp::endpoint SimulatorEndpoint()
{
    return {net::ip::make_address("127.0.0.1"), Simulator().Port()};
}

// A kept connection to the simulator, set up as the fetch sets up its own.
void ConnectKept(beast::tcp_stream& stream, beast::flat_buffer& buffer)
{
    stream.connect(SimulatorEndpoint());
    stream.socket().set_option(net::ip::tcp::no_delay(true));
    buffer.reserve(ReadBufferSize);
}

void BM_BareBeastGet(benchmark::State& state)
{
    net::io_context io;
    beast::tcp_stream stream(io);
    beast::flat_buffer buffer;
    ConnectKept(stream, buffer);
    std::size_t bytes = 0;
    for (auto _ : state)
        BareGet(stream, buffer, bytes);
    ReportBytes(state, bytes);
}
BENCHMARK(BM_BareBeastGet)->Unit(benchmark::kMicrosecond);

// The same through Beast's asynchronous calls run on this thread, the way
// the fetch runs its own (and without its time limits).
void BM_BareBeastAsyncGet(benchmark::State& state)
{
    net::io_context io;
    beast::tcp_stream stream(io);
    beast::flat_buffer buffer;
    ConnectKept(stream, buffer);
    http::request<http::empty_body> request{http::verb::get, "/admin/advanced", 11};
    request.set(http::field::host, Simulator().Address());
    std::size_t bytes = 0;
    for (auto _ : state) {
        http::response<http::string_body> response;
        http::async_write(stream, request, [](beast::error_code, std::size_t) {});
        io.restart();
        io.run();
        http::async_read(stream, buffer, response, [](beast::error_code, std::size_t) {});
        io.restart();
        io.run();
        bytes += response.body().size();
        benchmark::DoNotOptimize(response);
    }
    ReportBytes(state, bytes);
}
BENCHMARK(BM_BareBeastAsyncGet)->Unit(benchmark::kMicrosecond);

// For scale: the same with a new connection for every GET, what a fetch
// would cost if it did not keep its connection.
void BM_BareBeastGetNewConnection(benchmark::State& state)
{
    net::io_context io;
    std::size_t bytes = 0;
    for (auto _ : state) {
        beast::tcp_stream stream(io);
        stream.connect(SimulatorEndpoint());
        beast::flat_buffer buffer;
        buffer.reserve(ReadBufferSize);
        BareGet(stream, buffer, bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BareBeastGetNewConnection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
