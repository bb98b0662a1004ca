#include "DeviceLink.h"
#include "DeviceError.h"
#include "Sipura.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

#include <memory>

#include <poll.h>

namespace net = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;
using tcp = net::ip::tcp;

namespace {

// Errors that mean the peer had closed the connection.
bool IsClosedByPeer(const error_code& ec)
{
    return ec == net::error::eof || ec == net::error::connection_reset || ec == net::error::broken_pipe
        || ec == net::error::connection_aborted;
}

[[noreturn]] void Fail(const char* what, const error_code& ec)
{
    throw DeviceError(std::string(what) + ": " + ec.message());
}

std::string_view Text(const boost::beast::flat_buffer& buffer)
{
    return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

} // namespace

std::size_t AnswerHeadLength(std::string_view bytes)
{
    std::size_t start = 0;
    for (;;) {
        std::size_t end = bytes.find("\r\n", start);
        std::size_t lineEnd = end;
        if (end == std::string_view::npos) {
            // A carriage return at the very end may be the start of the line break.
            lineEnd = bytes.size();
            if (lineEnd > start && bytes[lineEnd - 1] == '\r')
                --lineEnd;
        }
        if (lineEnd - start > TDeviceLink::MaxLine)
            throw DeviceError("Answer line longer than 16384 bytes");
        if (end == std::string_view::npos) {
            if (bytes.size() > TDeviceLink::MaxHead)
                throw DeviceError("Answer head longer than 64 KiB");
            return 0;
        }
        if (end + 2 > TDeviceLink::MaxHead)
            throw DeviceError("Answer head longer than 64 KiB");
        if (end == start)
            return end + 2;
        start = end + 2;
    }
}

// Starts an operation with a handler that records its outcome, and runs
// handlers on this thread until that one has run. Each operation is under a
// time limit of the stream, so this always returns.
template <class Start>
TDeviceLink::TOutcome TDeviceLink::Await(Start start)
{
    TOutcome outcome;
    struct TRecorder {
        TOutcome* Out;
        void operator()(error_code ec, std::size_t bytes = 0) const
        {
            Out->Error = ec;
            Out->Bytes = bytes;
            Out->Done = true;
        }
        void operator()(error_code ec, const tcp::endpoint&) const { (*this)(ec); }
    };
    start(TRecorder{&outcome});
    Io.restart();
    while (!outcome.Done && Io.run_one() > 0) {
    }
    return outcome;
}

bool TDeviceLink::IsOpenTo(const TDeviceUrl& url)
{
    if (!Stream || !Stream->socket().is_open() || Port != url.Port || !SameText(Host, url.Host))
        return false;
    // Without waiting: anything to read, the peer's close or an error all
    // show as an event.
    pollfd state{Stream->socket().native_handle(), POLLIN, 0};
    return ::poll(&state, 1, 0) == 0;
}

void TDeviceLink::Connect(const TDeviceUrl& url, TDuration limit)
{
    Close();
    auto deadline = std::chrono::steady_clock::now() + limit;

    // The name lookup runs on Asio's own thread and can't be interrupted;
    // when it takes too long its result is left to arrive later, into a
    // record that its handler shares.
    struct TLookup {
        bool Done = false;
        error_code Error;
        tcp::resolver::results_type Endpoints;
    };
    auto lookup = std::make_shared<TLookup>();
    tcp::resolver resolver(Io);
    resolver.async_resolve(url.Host, std::to_string(url.Port), tcp::resolver::numeric_service,
                           [lookup](error_code ec, tcp::resolver::results_type endpoints) {
                               lookup->Error = ec;
                               lookup->Endpoints = std::move(endpoints);
                               lookup->Done = true;
                           });
    Io.restart();
    while (!lookup->Done && Io.run_one_until(deadline) > 0) {
    }
    if (!lookup->Done) {
        resolver.cancel();
        throw DeviceError("Looking up " + url.Host + " took too long");
    }
    if (lookup->Error)
        Fail("Looking up the device", lookup->Error);

    Stream.emplace(Io);
    Stream->expires_at(deadline);
    auto outcome = Await([&](auto handler) { Stream->async_connect(lookup->Endpoints, handler); });
    if (outcome.Error) {
        Stream.reset();
        Fail("Connecting to the device", outcome.Error);
    }
    // Reads made directly on the socket return at once when nothing has
    // arrived; the waiting ones go through the stream's time limit.
    error_code ec;
    Stream->socket().set_option(tcp::no_delay(true), ec);
    if (!ec)
        Stream->socket().non_blocking(true, ec);
    if (ec) {
        Stream.reset();
        Fail("Setting up the connection", ec);
    }
    Host = url.Host;
    Port = url.Port;
}

void TDeviceLink::Close()
{
    if (Stream) {
        error_code ignored;
        Stream->socket().close(ignored);
        Stream.reset();
    }
    Buffer.clear();
    Host.clear();
    Port = 0;
}

TDeviceLink::TOutcome TDeviceLink::ReadSome(TDuration idle)
{
    if (Buffer.max_size() - Buffer.size() < ReadSize)
        throw DeviceError("Answer chunk line or trailer too long");
    // Bytes that have arrived already are taken at once; only when there
    // are none is there a wait, under the time limit.
    TOutcome outcome;
    outcome.Bytes = Stream->socket().read_some(Buffer.prepare(ReadSize), outcome.Error);
    if (outcome.Error == net::error::would_block) {
        Stream->expires_after(idle);
        outcome = Await([&](auto handler) { Stream->async_read_some(Buffer.prepare(ReadSize), handler); });
    }
    Buffer.commit(outcome.Bytes);
    return outcome;
}

bool TDeviceLink::Write(std::string_view bytes, TDuration idle)
{
    Stream->expires_after(idle);
    auto outcome = Await([&](auto handler) { net::async_write(*Stream, net::buffer(bytes.data(), bytes.size()), handler); });
    if (IsClosedByPeer(outcome.Error))
        return false;
    if (outcome.Error)
        Fail("Writing the request", outcome.Error);
    return true;
}

bool TDeviceLink::Request(std::string_view head, std::string_view body, TDuration idle)
{
    bool written = Write(head, idle);
    for (std::size_t at = 0; written && at < body.size(); at += MaxWrite)
        written = Write(body.substr(at, MaxWrite), idle);
    if (written) {
        auto outcome = ReadSome(idle);
        if (!outcome.Error)
            return true;
        if (!IsClosedByPeer(outcome.Error))
            Fail("Waiting for the answer", outcome.Error);
    }
    Close();
    return false;
}

void TDeviceLink::ReadHead(TAnswer& answer, TDuration idle)
{
    std::size_t length;
    while ((length = AnswerHeadLength(Text(Buffer))) == 0) {
        auto outcome = ReadSome(idle);
        if (outcome.Error == net::error::eof)
            throw DeviceError("The device closed the connection within the answer head");
        if (outcome.Error)
            Fail("Reading the answer head", outcome.Error);
    }
    answer.header_limit(MaxHead);
    answer.body_limit(MaxBody);
    error_code ec;
    Buffer.consume(answer.put(net::buffer(Buffer.data().data(), length), ec));
    if (ec)
        Fail("Unreadable answer head", ec);
    if (!answer.is_header_done())
        throw DeviceError("Unreadable answer head");
}

void TDeviceLink::ReadBody(TAnswer& answer, TDuration idle)
{
    answer.eager(true);
    while (!answer.is_done()) {
        if (Buffer.size() > 0) {
            error_code ec;
            Buffer.consume(answer.put(Buffer.data(), ec));
            if (ec && ec != http::error::need_more)
                Fail("Unreadable answer body", ec);
            if (answer.is_done())
                break;
        }
        auto outcome = ReadSome(idle);
        if (outcome.Error == net::error::eof) {
            error_code ec;
            answer.put_eof(ec);
            // A body of known length cut short counts with what arrived.
            if (ec && !(ec == http::error::partial_message && answer.content_length()))
                Fail("Reading the answer body", ec);
            Close();
            return;
        }
        if (outcome.Error)
            Fail("Reading the answer body", outcome.Error);
    }
    if (answer.need_eof())
        Close();
}

void TDeviceLink::DiscardBody(TAnswer& answer, TDuration limit)
{
    answer.eager(true);
    Stream->expires_after(limit);
    while (!answer.is_done()) {
        auto outcome = Await([&](auto handler) { http::async_read_some(*Stream, Buffer, answer, handler); });
        if (outcome.Error)
            break;
    }
    Close();
}
