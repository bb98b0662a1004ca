#include "scan/AdapterScan.h"

#include "compare/PageDetails.h"
#include "config/Sipura.h"
#include "device/DeviceHttp.h"
#include "device/DeviceLink.h"
#include "device/PageSettings.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <memory>
#include <optional>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// How much one read asks for.
constexpr std::size_t ReadSize = 16 * 1024;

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
    const std::uint64_t Total;
    std::vector<TFoundAdapter> Found;
    net::steady_timer Ticker;
};

// One address asked: connect, GET the page, read the answer, judge it.
class TProbe : public std::enable_shared_from_this<TProbe> {
public:
    TProbe(TScanRun& run, std::uint32_t address)
        : Run(run), Address(address), Stream(run.Io)
    {
    }

    void Start()
    {
        Head = PlainGetHead({AddressText(Address), Run.Settings.Port, Run.Settings.PagePath});
        // One deadline for the connect, the request and the whole answer.
        Stream.expires_after(Run.Settings.Timeout);
        Stream.async_connect(tcp::endpoint(net::ip::address_v4(Address), Run.Settings.Port),
                             beast::bind_front_handler(&TProbe::OnConnect, shared_from_this()));
    }

private:
    void OnConnect(beast::error_code ec)
    {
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
        Stream.async_read_some(Buffer.prepare(ReadSize), beast::bind_front_handler(&TProbe::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t bytes)
    {
        Buffer.commit(bytes);
        try {
            if (ec == net::error::eof && Answer && Answer->is_header_done()) {
                // An answer without a length ends with the connection.
                Answer->put_eof(ec);
                return ec ? End() : Judge();
            }
            if (ec)
                return End();
            Take();
        } catch (const std::exception&) {
            // An unreadable answer: no adapter's.
            End();
        }
    }

    // Goes on with what has arrived: the answer's head, then its body.
    void Take()
    {
        while (!Answer) {
            const std::string_view bytes(static_cast<const char*>(Buffer.data().data()), Buffer.size());
            const std::size_t length = AnswerHeadLength(bytes);
            if (length == 0)
                return ReadMore();
            const std::string head = NormalAnswerHead(bytes.substr(0, length));
            Buffer.consume(length);
            Answer.emplace();
            Answer->header_limit(static_cast<std::uint32_t>(head.size()));
            Answer->body_limit(TAdapterScan::MaxPage);
            Answer->eager(true);
            beast::error_code ec;
            Answer->put(net::buffer(head), ec);
            if (ec || !Answer->is_header_done())
                return End();
            const unsigned status = Answer->get().result_int();
            if (status / 100 == 1) {
                // An interim answer: the real one follows.
                if (++Interim > TDeviceLink::MaxInterim)
                    return End();
                Answer.reset();
                continue;
            }
            if (status == 401)
                return Record({Address, TFoundState::Login, {}, {}, {}, {}});
            // Taken as a fetch takes it: success without a redirect.
            if (status / 100 != 2 || Answer->get().count(http::field::location) > 0)
                return End();
        }
        if (Buffer.size() > 0) {
            beast::error_code ec;
            const std::size_t used = Answer->put(Buffer.data(), ec);
            Buffer.consume(used);
            if (ec && ec != http::error::need_more)
                return End();
        }
        if (Answer->is_done())
            return Judge();
        ReadMore();
    }

    // The page holds settings: an adapter, and what the page names.
    void Judge()
    {
        Close();
        TSipura page;
        try {
            ReadPageSettings(page, std::move(Answer->get().body()));
        } catch (const std::exception&) {
            return End();
        }
        const TPageDetails details = ReadPageDetails(page);
        std::string voicePage;
        if (!VoicePageNote(page.Data, Run.Settings.PagePath).empty())
            voicePage = VoicePagePath;
        Record({Address, TFoundState::Adapter, details.ProductName, details.SoftwareVersion, details.MacAddress,
                std::move(voicePage)});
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
    std::string Head;
    beast::flat_buffer Buffer{TDeviceLink::MaxHead + TAdapterScan::MaxPage};
    std::optional<http::response_parser<http::string_body>> Answer;
    int Interim = 0;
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
    const std::uint64_t starting = std::min<std::uint64_t>(std::max(Settings.Jobs, 1u), run.Total);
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
    std::vector<TFoundAdapter> found = std::move(run.Found);
    std::sort(found.begin(), found.end(),
              [](const TFoundAdapter& a, const TFoundAdapter& b) { return a.Address < b.Address; });
    return found;
}
