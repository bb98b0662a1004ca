#include "scan/AdapterScan.h"
#include "scan/ScanAnswer.h"

#include "device/DeviceHttp.h"
#include "files/DescriptorLimit.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// How much one read asks for.
constexpr std::size_t ReadSize = 16 * 1024;
// A probe that finds no descriptor free tries again this often, for at
// most this long.
constexpr auto DescriptorPause = std::chrono::milliseconds(10);
constexpr auto DescriptorWait = std::chrono::seconds(30);

// What the probes of one scan share: the addresses not asked yet and what
// was found. Used on the scan's thread only.
struct TScanRun {
    TScanRun(net::io_context& io, const TScanSettings& settings, const std::vector<TAddressBlock>& blocks)
        : Io(io), Settings(settings), Blocks(blocks), Total(AddressCount(blocks)), Ticker(io)
    {
    }

    std::optional<std::uint32_t> NextAddress()
    {
        if (Block == Blocks.size())
            return std::nullopt;
        const std::uint32_t address = Blocks[Block].First + Offset;
        if (address == Blocks[Block].Last) {
            ++Block;
            Offset = 0;
        } else {
            ++Offset;
        }
        return address;
    }

    TScanProgress Progress() const { return {Asked, Total, Found.size()}; }

    net::io_context& Io;
    const TScanSettings& Settings;
    const std::vector<TAddressBlock>& Blocks;
    std::size_t Block = 0;
    std::uint32_t Offset = 0;
    std::uint64_t Asked = 0;
    std::uint64_t NotAsked = 0;  // of those asked: never given a descriptor
    const std::uint64_t Total;
    std::vector<TFoundAdapter> Found;
    net::steady_timer Ticker;
};

// One address asked: connect, GET the page, read the answer, judge it.
class TProbe : public std::enable_shared_from_this<TProbe> {
public:
    TProbe(TScanRun& run, std::uint32_t address)
        : Run(run), Address(address), Stream(run.Io), Pause(run.Io)
    {
    }

    void Start()
    {
        Head = PlainGetHead({AddressText(Address), Run.Settings.Port, Run.Settings.PagePath});
        Connect();
    }

private:
    void Connect()
    {
        // One deadline for the connect, the request and the whole answer.
        Stream.expires_after(Run.Settings.Timeout);
        Stream.async_connect(tcp::endpoint(net::ip::address_v4(Address), Run.Settings.Port),
                             beast::bind_front_handler(&TProbe::OnConnect, shared_from_this()));
    }

    void OnConnect(beast::error_code ec)
    {
        if (ec && ec.category() == boost::system::system_category() && IsOutOfDescriptors(ec.value()))
            return WaitForDescriptor();
        if (ec)
            return End();
        net::async_write(Stream, net::buffer(Head), beast::bind_front_handler(&TProbe::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t)
    {
        if (ec)
            return End();
        ReadMore();
    }

    void ReadMore()
    {
        Stream.async_read_some(net::buffer(Chunk), beast::bind_front_handler(&TProbe::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t bytes)
    {
        TScanAnswer::TVerdict verdict = Answer.Take({Chunk.data(), bytes});
        if (verdict == TScanAnswer::TVerdict::More && ec) {
            // An answer without a length ends with the connection.
            if (ec != net::error::eof)
                return End();
            verdict = Answer.Closed();
        }
        switch (verdict) {
        case TScanAnswer::TVerdict::More:
            return ReadMore();
        case TScanAnswer::TVerdict::NoAdapter:
            return End();
        case TScanAnswer::TVerdict::Login:
            return Record({Address, TFoundState::Login, {}, {}, {}, {}});
        case TScanAnswer::TVerdict::Adapter: {
            Close();
            TFoundAdapter found = Answer.Found();
            found.Address = Address;
            return Record(std::move(found));
        }
        }
    }

    // No descriptor was free: not this address's answer. It is asked again
    // once others have closed theirs; one that never gets one is counted
    // as not asked, never as no adapter.
    void WaitForDescriptor()
    {
        Close();
        if (std::chrono::steady_clock::now() - Started > DescriptorWait) {
            ++Run.NotAsked;
            return End();
        }
        Pause.expires_after(DescriptorPause);
        Pause.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec)
                self->Connect();
        });
    }

    void Record(TFoundAdapter found)
    {
        Run.Found.push_back(std::move(found));
        End();
    }

    void Close()
    {
        beast::error_code ignored;
        Stream.socket().close(ignored);
    }

    // Done with this address: the next one takes its place.
    void End()
    {
        Close();
        ++Run.Asked;
        if (auto next = Run.NextAddress())
            std::make_shared<TProbe>(Run, *next)->Start();
        else if (Run.Asked == Run.Total)
            Run.Ticker.cancel();
    }

    TScanRun& Run;
    const std::uint32_t Address;
    beast::tcp_stream Stream;
    net::steady_timer Pause;
    const std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
    std::string Head;
    std::array<char, ReadSize> Chunk;
    TScanAnswer Answer{Run.Settings.PagePath};
};

} // namespace

std::string ScanAddress(std::uint32_t address, std::uint16_t port)
{
    return AddressText(address) + (port == 80 ? std::string() : ":" + std::to_string(port));
}

std::vector<TFoundAdapter> TAdapterScan::Run(const std::vector<TAddressBlock>& blocks)
{
    // The loop goes first so that it outlives the run it serves; what is
    // still under way when a cancelled scan returns goes with it.
    net::io_context io{1};
    TScanRun run(io, Settings, blocks);
    // Within the descriptors the process may open, one for each probe.
    const std::uint64_t starting = std::min<std::uint64_t>(JobsWithinDescriptors(Settings.Jobs, 1), run.Total);
    for (std::uint64_t i = 0; i < starting && !Cancelled; ++i)
        std::make_shared<TProbe>(run, *run.NextAddress())->Start();

    std::function<void(beast::error_code)> tick = [&](beast::error_code ec) {
        if (ec || run.Asked == run.Total)
            return;
        if (Cancelled)
            return io.stop();
        if (Progress)
            Progress(run.Progress());
        run.Ticker.expires_after(ProgressEvery);
        run.Ticker.async_wait(tick);
    };
    if (starting > 0 && !Cancelled) {
        run.Ticker.expires_after(ProgressEvery);
        run.Ticker.async_wait(tick);
        io.run();
    }
    if (Progress)
        Progress(run.Progress());
    NotAsked = run.NotAsked;
    std::vector<TFoundAdapter> found = std::move(run.Found);
    std::sort(found.begin(), found.end(),
              [](const TFoundAdapter& a, const TFoundAdapter& b) { return a.Address < b.Address; });
    return found;
}
