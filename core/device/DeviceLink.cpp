#include "device/DeviceLink.h"
#include "device/DeviceError.h"
#include "config/Sipura.h"
#include "files/DescriptorLimit.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

// How long a connect waits before it tries again for a descriptor.
constexpr auto DescriptorPause = std::chrono::milliseconds(10);

bool IsOutOfDescriptors(const error_code& ec)
{
    return ec.category() == boost::system::system_category() && ::IsOutOfDescriptors(ec.value());
}

[[noreturn]] void Fail(const char* what, const error_code& ec)
{
    throw DeviceError(std::string(what) + ": " + ec.message());
}

std::string_view Text(const boost::beast::flat_buffer& buffer)
{
    return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

// One line of an answer head: where its text ends, before the CR LF or bare
// LF that ends it, and where the next line starts (npos while the line has
// no end yet).
struct TLine {
    std::size_t End;
    std::size_t Next;
};

TLine LineAt(std::string_view bytes, std::size_t start)
{
    std::size_t lineFeed = bytes.find('\n', start);
    if (lineFeed == std::string_view::npos) {
        // A carriage return at the very end may be the start of the line break.
        std::size_t end = bytes.size();
        if (end > start && bytes[end - 1] == '\r')
            --end;
        return {end, std::string_view::npos};
    }
    std::size_t end = lineFeed > start && bytes[lineFeed - 1] == '\r' ? lineFeed - 1 : lineFeed;
    return {end, lineFeed + 1};
}

} // namespace

std::size_t AnswerHeadLength(std::string_view bytes)
{
    std::size_t start = 0;
    for (;;) {
        TLine line = LineAt(bytes, start);
        if (line.End - start > TDeviceLink::MaxLine)
            throw DeviceError("Answer line longer than 16384 bytes");
        if (line.Next == std::string_view::npos) {
            if (bytes.size() > TDeviceLink::MaxHead)
                throw DeviceError("Answer head longer than 64 KiB");
            return 0;
        }
        if (line.Next > TDeviceLink::MaxHead)
            throw DeviceError("Answer head longer than 64 KiB");
        if (line.End == start)
            return line.Next;
        start = line.Next;
    }
}

std::string NormalAnswerHead(std::string_view head)
{
    std::string normal;
    for (std::size_t start = 0; start < head.size();) {
        TLine line = LineAt(head, start);
        std::string_view text = head.substr(start, line.End - start);
        normal += text;
        if (start == 0) {
            std::size_t space = text.find(' ');
            if (space != std::string_view::npos && text.find(' ', space + 1) == std::string_view::npos)
                normal += ' ';
        }
        normal += "\r\n";
        start = line.Next;
    }
    return normal;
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
    ThrowIfCancelled();
    return outcome;
}

void TDeviceLink::Cancel()
{
    Cancelled = true;
    // Wakes the thread that waits for the operation; there the stream's
    // operations end with an error.
    net::post(Io, [this] {
        if (Cancelled && Stream)
            Stream->cancel();
    });
}

void TDeviceLink::ThrowIfCancelled() const
{
    if (Cancelled)
        throw DeviceCancelled("The exchange was cancelled");
}

void TDeviceLink::Moved(std::uint64_t sent, std::uint64_t received)
{
    Sent += sent;
    Received += received;
    if (Progress && (sent > 0 || received > 0))
        Progress(Sent, Received);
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

void TDeviceLink::Begin(TDuration limit)
{
    Deadline = std::chrono::steady_clock::now() + limit;
    HeadsLeft = MaxInterim + 1;
    CutShort = false;
    Sent = Received = 0;
}

TDeviceLink::TDuration TDeviceLink::Within(TDuration limit) const
{
    ThrowIfCancelled();
    auto left = Deadline - std::chrono::steady_clock::now();
    if (left <= TDuration::zero())
        throw DeviceError("The exchange took longer than its time limit");
    return std::min(limit, left);
}

void TDeviceLink::Connect(const TDeviceUrl& url, TDuration limit)
{
    Close();
    auto deadline = std::chrono::steady_clock::now() + Within(limit);

    const tcp::resolver::results_type endpoints = LookUp(url, deadline);

    // A connect that finds no descriptor free is no answer of the adapter:
    // it is tried again, once others of the process have closed theirs.
    for (;;) {
        Stream.emplace(Io);
        Stream->expires_at(deadline);
        auto outcome = Await([&](auto handler) { Stream->async_connect(endpoints, handler); });
        if (!outcome.Error)
            break;
        Stream.reset();
        if (!IsOutOfDescriptors(outcome.Error) || std::chrono::steady_clock::now() + DescriptorPause >= deadline)
            Fail("Connecting to the device", outcome.Error);
        std::this_thread::sleep_for(DescriptorPause);
        ThrowIfCancelled();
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

namespace {

// One name lookup, shared by the thread that makes it and the exchange that
// waits for it.
struct TLookup {
    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;
    error_code Error;
    tcp::resolver::results_type Endpoints;
};

// How often a wait for a lookup looks whether the exchange was cancelled.
constexpr auto LookupCheck = std::chrono::milliseconds(20);

} // namespace

tcp::resolver::results_type TDeviceLink::LookUp(const TDeviceUrl& url, std::chrono::steady_clock::time_point deadline)
{
    const std::string service = std::to_string(url.Port);
    // A numeric address needs no lookup.
    error_code numeric;
    const auto address = net::ip::make_address_v4(url.Host, numeric);
    if (!numeric)
        return tcp::resolver::results_type::create(tcp::endpoint(address, url.Port), url.Host, service);

    // A name is looked up on a thread of its own, which can't be
    // interrupted: when the lookup takes too long it is left to end by
    // itself, so that it holds up neither a later exchange nor the end of
    // the program.
    auto lookup = std::make_shared<TLookup>();
    std::thread([lookup, host = url.Host, service] {
        net::io_context io;
        tcp::resolver resolver(io);
        error_code error;
        auto endpoints = resolver.resolve(host, service, tcp::resolver::numeric_service, error);
        std::lock_guard<std::mutex> hold(lookup->Lock);
        lookup->Error = error;
        lookup->Endpoints = std::move(endpoints);
        lookup->Done = true;
        lookup->Finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> hold(lookup->Lock);
    while (!lookup->Done) {
        ThrowIfCancelled();
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw DeviceError("Looking up " + url.Host + " took too long");
        lookup->Finished.wait_until(hold, std::min(deadline, now + LookupCheck));
    }
    if (lookup->Error)
        Fail("Looking up the device", lookup->Error);
    return lookup->Endpoints;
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
    TDuration limit = Within(idle);
    TOutcome outcome;
    outcome.Bytes = Stream->socket().read_some(Buffer.prepare(ReadSize), outcome.Error);
    if (outcome.Error == net::error::would_block) {
        Stream->expires_after(limit);
        outcome = Await([&](auto handler) { Stream->async_read_some(Buffer.prepare(ReadSize), handler); });
    }
    Buffer.commit(outcome.Bytes);
    Moved(0, outcome.Bytes);
    return outcome;
}

bool TDeviceLink::Write(std::string_view bytes, TDuration idle)
{
    Stream->expires_after(Within(idle));
    auto outcome = Await([&](auto handler) { net::async_write(*Stream, net::buffer(bytes.data(), bytes.size()), handler); });
    Moved(outcome.Bytes, 0);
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
    } else if (ReadSome(idle).Bytes > 0) {
        // The peer answered before it had read the whole request, and closed.
        CutShort = true;
        return true;
    }
    Close();
    return false;
}

void TDeviceLink::ReadHead(TAnswer& answer, TDuration idle)
{
    if (HeadsLeft-- <= 0)
        throw DeviceError("More interim answers than an exchange takes");
    std::size_t length;
    while ((length = AnswerHeadLength(Text(Buffer))) == 0) {
        auto outcome = ReadSome(idle);
        if (outcome.Error == net::error::eof)
            throw DeviceError("The device closed the connection within the answer head");
        if (outcome.Error)
            Fail("Reading the answer head", outcome.Error);
    }
    std::string head = NormalAnswerHead(Text(Buffer).substr(0, length));
    Buffer.consume(length);
    answer.header_limit(static_cast<std::uint32_t>(head.size()));
    answer.body_limit(MaxBody);
    error_code ec;
    std::size_t used = answer.put(net::buffer(head), ec);
    if (ec)
        Fail("Unreadable answer head", ec);
    if (!answer.is_header_done() || used != head.size())
        throw DeviceError("Unreadable answer head");
}

void TDeviceLink::ReadBody(TAnswer& answer, TDuration idle)
{
    answer.eager(true);
    std::uint64_t taken = 0;
    while (!answer.is_done()) {
        if (Buffer.size() > 0) {
            error_code ec;
            std::size_t used = answer.put(Buffer.data(), ec);
            Buffer.consume(used);
            taken += used;
            if (taken > MaxBody)
                throw DeviceError("Answer body longer than 32 MiB");
            if (ec && ec != http::error::need_more)
                Fail("Unreadable answer body", ec);
            if (answer.is_done())
                break;
        }
        auto outcome = ReadSome(idle);
        if (outcome.Error == net::error::eof) {
            error_code ec;
            answer.put_eof(ec);
            // A body of known length cut short is no answer: half a page
            // would pass for the whole configuration.
            if (ec == http::error::partial_message && answer.content_length()) {
                const std::uint64_t length = *answer.content_length();
                const std::uint64_t arrived = length - answer.content_length_remaining().value_or(0);
                Close();
                throw DeviceError("the adapter's answer ended after " + std::to_string(arrived) + " of "
                                  + std::to_string(length) + " bytes");
            }
            if (ec)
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
    Stream->expires_after(Within(limit));
    while (!answer.is_done()) {
        auto outcome = Await([&](auto handler) { http::async_read_some(*Stream, Buffer, answer, handler); });
        if (outcome.Error)
            break;
    }
    Close();
}
