// The connection to the adapter. Every operation is one of Asio's
// asynchronous ones, run on the calling thread until it ends, so that each
// can carry a time limit; to the caller they are plain blocking calls.
#pragma once

#include "device/DeviceAddress.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

using TAnswer = boost::beast::http::response_parser<boost::beast::http::string_body>;

class TDeviceLink {
public:
    using TDuration = std::chrono::steady_clock::duration;

    // Longest status or header line, longest head and longest body taken
    // from the adapter.
    static constexpr std::size_t MaxLine = 16384;
    static constexpr std::size_t MaxHead = 64 * 1024;
    static constexpr std::uint64_t MaxBody = 32 * 1024 * 1024;
    // The request body goes out in writes of at most this many bytes.
    static constexpr std::size_t MaxWrite = 32768;
    // Interim answers taken before the final one of an exchange.
    static constexpr int MaxInterim = 5;

    // Starts an exchange: everything up to its next Begin must end within
    // `limit`, and it takes at most MaxInterim + 1 answer heads.
    void Begin(TDuration limit);

    // True while a connection to the host and port of `url` is open and
    // quiet: nothing has arrived on it since the last answer and the peer has
    // not closed it. A device may answer an idle connection unasked (a
    // "408") and close it; such a connection is not used again.
    bool IsOpenTo(const TDeviceUrl& url);

    // Resolves the host and connects, all within `limit`.
    void Connect(const TDeviceUrl& url, TDuration limit);
    void Close();

    // Writes the request and waits for the first byte of the answer, each
    // read or write failing after `idle` without progress. False when the
    // connection turns out to be closed by the peer before any answer. A
    // peer may answer and close before it has taken the whole request: then
    // the answer is there to read, and RequestCutShort() tells.
    bool Request(std::string_view head, std::string_view body, TDuration idle);
    bool RequestCutShort() const { return CutShort; }

    // Reads the next answer head into `answer`, a fresh parser. Lines may
    // end in CR LF or in a bare LF, and the status line may lack its reason
    // phrase.
    void ReadHead(TAnswer& answer, TDuration idle);

    // Reads the body of the answer whose head `answer` holds. A body of
    // known length cut short by the peer closing fails with "the adapter's
    // answer ended after N of M bytes". Every byte after the head counts toward MaxBody, chunk lines
    // and trailers included. The connection is closed when the peer has
    // closed it.
    void ReadBody(TAnswer& answer, TDuration idle);

    // Reads the body and throws it away, for at most `limit`; then closes.
    void DiscardBody(TAnswer& answer, TDuration limit);

    // True when bytes beyond the last answer have arrived.
    bool HasLeftover() const { return Buffer.size() > 0; }

    // May be called from any thread: the operation under way ends at once,
    // and it and every later one fail with DeviceCancelled until Resume().
    void Cancel();
    void Resume() { Cancelled = false; }

    // Told the bytes sent and received since Begin, on the exchange's thread.
    std::function<void(std::uint64_t sent, std::uint64_t received)> Progress;

private:
    struct TOutcome {
        boost::system::error_code Error;
        std::size_t Bytes = 0;
        bool Done = false;
    };

    template <class Start>
    TOutcome Await(Start start);
    TOutcome ReadSome(TDuration idle);
    bool Write(std::string_view bytes, TDuration idle);
    // `limit`, or less when the exchange's deadline comes sooner; throws
    // once that has passed.
    TDuration Within(TDuration limit) const;
    void ThrowIfCancelled() const;
    // The addresses of the URL's host, found within the deadline.
    boost::asio::ip::tcp::resolver::results_type LookUp(const TDeviceUrl& url,
                                                        std::chrono::steady_clock::time_point deadline);
    void Moved(std::uint64_t sent, std::uint64_t received);

    // How much one read asks for.
    static constexpr std::size_t ReadSize = 64 * 1024;

    boost::asio::io_context Io{1};
    std::optional<boost::beast::tcp_stream> Stream;
    // Bytes read but not parsed yet: a head, or a chunk line or trailer not
    // yet complete (body bytes go on into the answer). Room for a whole head
    // and one read, so that an endless line fails instead of growing.
    boost::beast::flat_buffer Buffer{MaxHead + ReadSize};
    std::string Host;
    std::uint16_t Port = 0;
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
    int HeadsLeft = MaxInterim + 1;
    bool CutShort = false;
    std::atomic<bool> Cancelled{false};
    std::uint64_t Sent = 0, Received = 0;
};

// Length of the answer head at the start of `bytes`, its closing empty line
// included, with lines ending in CR LF or a bare LF; 0 while the head is
// incomplete. Throws DeviceError for a status or header line over MaxLine
// bytes or a head over MaxHead bytes.
std::size_t AnswerHeadLength(std::string_view bytes);

// The same head as Beast's parser takes it: every line ending in CR LF, and
// a status line of two words ("HTTP/1.0 200") given an empty reason phrase.
std::string NormalAnswerHead(std::string_view head);
