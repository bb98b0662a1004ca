// How answers are judged, how connections are kept, and the time limits.
#include "device/DeviceHttp.h"
#include "ScriptedPeer.h"
#include "TimeLimit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

using namespace std::chrono_literals;

namespace {

// A complete 200 answer with the two-byte body "ok", reused wherever only success matters.
const std::string Ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
// The request line of every Fetch; locating or counting it in what a peer received shows how
// requests were spread over connections.
const std::string FetchHeadStart = "GET /admin/advanced HTTP/1.1\r\n";

// All 256 byte values in order, so a body read to the close must come back with NUL, CR and LF
// untouched.
std::string AllByteValues()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

std::string Repeat(const std::string& text, std::size_t times)
{
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// A header line of exactly `length` bytes before its CRLF. "X-Long: " takes 8 of them, so
// HeaderLine(16384) holds 16376 'a's and is 16386 bytes in all; length must be at least 8.
std::string HeaderLine(std::size_t length)
{
    return "X-Long: " + std::string(length - 8, 'a') + "\r\n";
}

// A chunked answer of `size` bytes of 'x' in chunks of `chunk` bytes.
std::string Chunked(std::size_t size, std::size_t chunk)
{
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunked(10, 4) sends chunks of 4, 4 and 2 bytes, then the zero chunk and an empty trailer.
    for (std::size_t at = 0; at < size; at += chunk) {
        std::size_t n = std::min(chunk, size - at);
        // Room for the 16 hex digits of a 64-bit size, the CRLF and the terminating NUL.
        char length[20];
        std::snprintf(length, sizeof length, "%zx\r\n", n);
        answer += length + std::string(n, 'x') + "\r\n";
    }
    return answer + "0\r\n\r\n";
}

// Whole answers with a chunk line or a trailer of megabytes.
const std::string ChunkHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// 3 MiB, far past the longest line or head an answer may have.
const std::string Megabytes(3 * 1024 * 1024, 'x');

// One connection that stays open after the answers.
std::vector<TScriptedPeer::TConnection> KeptOpen(std::vector<std::string> answers)
{
    // False is CloseAfter: the peer keeps this one connection open once its answers are sent.
    return {TScriptedPeer::TConnection{std::move(answers), false}};
}

struct TCase {
    const char* Name;
    std::string Answer;
    std::string Body;  // for answers that succeed
};

// gtest prints a parameter through this, so a failure shows the case name rather than megabytes of
// answer.
void PrintTo(const TCase& c, std::ostream* out)
{
    *out << c.Name;
}

class Success : public testing::TestWithParam<TCase> {};

// A 5 s idle limit bounds any case that waits for more than the peer sends.
TEST_P(Success, FetchReturnsTheBody)
{
    TScriptedPeer peer(GetParam().Answer);
    TDeviceHttp http;
    http.IdleTimeout = 5s;
    EXPECT_EQ(http.Fetch(peer.Address()), GetParam().Body);
}

// The cases set out the rules. Any 2xx code passes. Interim 1xx answers, with or without headers,
// are skipped, up to five of them. A header line of 16384 bytes is accepted. Bodies come by
// length, by chunks (with extensions ignored) or by reading to the close, and a bare LF ends a
// line as CRLF does. Each Name becomes the test's name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Answers, Success,
    testing::Values(
        TCase{"EmptyBody", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
        TCase{"EmptyBodyToClose", "HTTP/1.1 200 OK\r\n\r\n", ""},
        TCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", ""},
        TCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        TCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n",
              "hello world"},
        TCase{"ReadToClose", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + AllByteValues() + AllByteValues(),
              AllByteValues() + AllByteValues()},
        TCase{"OtherSuccessCode", "HTTP/1.1 299 Fine\r\nContent-Length: 2\r\n\r\nok", "ok"},
        TCase{"ContinueThenOk", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 100 Continue\r\nX: y\r\n\r\n" + Ok, "ok"},
        TCase{"LongestHeaderLine", "HTTP/1.1 200 OK\r\n" + HeaderLine(16384) + "Content-Length: 2\r\n\r\nok", "ok"},
        TCase{"CloseAsked", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", "ok"},
        TCase{"LargeLength", "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n" + std::string(1048576, 'x'),
              std::string(1048576, 'x')},
        TCase{"LargeChunked", Chunked(1048576, 4000), std::string(1048576, 'x')},
        TCase{"OneLargeChunk", Chunked(1048576, 1048576), std::string(1048576, 'x')},
        TCase{"NoReasonPhrase", "HTTP/1.0 200\r\nContent-Length: 2\r\n\r\nok", "ok"},
        TCase{"BareLineFeeds", "HTTP/1.1 200 OK\nX: y\nContent-Length: 2\n\nok", "ok"},
        TCase{"MixedLineEnds", "HTTP/1.1 200 OK\r\nContent-Length: 2\n\r\nok", "ok"},
        TCase{"LooseContinueThenLooseOk", "HTTP/1.1 100\n\nHTTP/1.0 200\nContent-Length: 2\n\nok", "ok"},
        TCase{"MostInterimAnswers", Repeat("HTTP/1.1 100 Continue\r\n\r\n", 5) + Ok, "ok"}),
    [](const auto& info) { return info.param.Name; });

class Failure : public testing::TestWithParam<TCase> {};

// The peer sees exactly one connection, so a refused or broken answer is not retried on a new one.
TEST_P(Failure, FetchFails)
{
    TScriptedPeer peer(GetParam().Answer);
    TDeviceHttp http;
    http.IdleTimeout = 5s;
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    EXPECT_EQ(peer.Received().size(), 1u);
}

// Refused: every 3xx, a 200 that carries Location, 4xx, 5xx, and 101, which is not skipped as 100
// is. Broken: a head line over 16384 bytes, a head of over 64 KiB made of lines under that limit,
// a length of 32 MiB plus one, six interim answers, bare CRs, and any answer cut before its end.
INSTANTIATE_TEST_SUITE_P(
    Answers, Failure,
    testing::Values(
        TCase{"Found", "HTTP/1.1 302 Found\r\nLocation: /login\r\nContent-Length: 5\r\n\r\nmoved", ""},
        TCase{"RedirectWithoutLocation", "HTTP/1.1 300 Multiple Choices\r\nContent-Length: 0\r\n\r\n", ""},
        TCase{"NotModified", "HTTP/1.1 304 Not Modified\r\n\r\n", ""},
        TCase{"OkWithLocation", "HTTP/1.1 200 OK\r\nLocation: /elsewhere\r\nContent-Length: 2\r\n\r\nok", ""},
        TCase{"Unauthorized", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\ndenied", ""},
        TCase{"ProxyAuthentication", "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n", ""},
        TCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", ""},
        TCase{"ServerError", "HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nbad\r\n0\r\n\r\n", ""},
        TCase{"SwitchingProtocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n", ""},
        TCase{"Garbage", "garbage\r\n\r\n", ""},
        TCase{"NoCode", "HTTP/1.1 OK\r\nContent-Length: 2\r\n\r\nok", ""},
        TCase{"HeaderLineTooLong", "HTTP/1.1 200 OK\r\n" + HeaderLine(16385) + "Content-Length: 2\r\n\r\nok", ""},
        TCase{"StatusLineTooLong", "HTTP/1.1 200 " + std::string(16385 - 13, 'K') + "\r\nContent-Length: 2\r\n\r\nok", ""},
        TCase{"HeadTooLarge", "HTTP/1.1 200 OK\r\n" + HeaderLine(16000) + HeaderLine(16000) + HeaderLine(16000)
                                  + HeaderLine(16000) + HeaderLine(1600) + "Content-Length: 2\r\n\r\nok", ""},
        TCase{"BodyTooLarge", "HTTP/1.1 200 OK\r\nContent-Length: 33554433\r\n\r\nok", ""},
        TCase{"HeadCut", "HTTP/1.1 200 OK\r\nContent-Le", ""},
        TCase{"ClosedWithoutAnswer", "", ""},
        TCase{"LengthCutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", ""},
        TCase{"ChunkedCut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", ""},
        TCase{"HugeChunkLine", ChunkHead + "1;" + Megabytes + "\r\nx\r\n0\r\n\r\n", ""},
        TCase{"HugeTrailer", ChunkHead + "0\r\nX-Trailer: " + Megabytes + "\r\n\r\n", ""},
        TCase{"LooseRefusal", "HTTP/1.0 404\nContent-Length: 0\n\n", ""},
        TCase{"BareCarriageReturns", "HTTP/1.1 200 OK\rContent-Length: 2\r\rok", ""},
        TCase{"TooManyInterimAnswers", Repeat("HTTP/1.1 100 Continue\r\n\r\n", 6) + Ok, ""},
        TCase{"EndlessInterimAnswers", Repeat("HTTP/1.1 100 Continue\r\n\r\n", 10000), ""}),
    [](const auto& info) { return info.param.Name; });

// A page cut short would pass for a configuration with half its settings:
// fetch and send fail alike, saying how much arrived.
TEST(Answer, BodyCutShortFailsSayingHowMuchArrived)
{
    // Send and Fetch read the same answer, and each must fail with the count of what arrived: 600
    // of the 1000 bytes announced.
    for (bool send : {false, true}) {
        TScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(600, 'x'));
        TDeviceHttp http;
        http.IdleTimeout = 5s;
        try {
            if (send)
                http.Send(peer.Address(), "a=1");
            else
                http.Fetch(peer.Address());
            ADD_FAILURE() << send;
        } catch (const DeviceError& e) {
            EXPECT_STREQ(e.what(), "the adapter's answer ended after 600 of 1000 bytes");
        }
    }
}

// An answer that ends with the connection has no length to check: a page
// that ends inside a tag, or whose settings' form is never closed, was cut.
TEST(Answer, APageEndingWithTheConnectionIsCheckedForACut)
{
    // HTTP/1.0 with neither a length nor chunks, so the body runs to the close and only its text
    // can show a cut.
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    const std::string form = "<html><body><form action=\"x.spa\"><input name=\"a\" value=\"1\">";
    // The last form must be closed: in the fourth page the first form closes and the second never
    // does.
    const std::pair<std::string, std::string> cut[] = {
        {form + "<input name=\"b\" val", "the adapter's answer ended inside a tag"},
        {form + "<", "the adapter's answer ended inside a tag"},
        {form + "<input name=\"b\" value=\"2\"></td>", "the adapter's answer ended before the end of its form"},
        {"<html><body><form><input type=submit></form><form><select name=\"c\"><option>1</option></select>",
         "the adapter's answer ended before the end of its form"},
    };
    for (const auto& [page, reason] : cut) {
        TScriptedPeer peer(head + page);
        TDeviceHttp http;
        try {
            http.Fetch(peer.Address());
            ADD_FAILURE() << page;
        } catch (const DeviceError& e) {
            EXPECT_EQ(e.what(), reason) << page;
        }
    }
    // Closing tags match in any letter case and with a trailing space; a page without a form, or
    // not HTML at all, passes.
    const std::string whole[] = {
        form + "</form></body></html>",
        form + "</FORM >\n</body>",
        "<html><body>no form a<b</body></html>",
        "plain text",
    };
    for (const auto& page : whole) {
        TScriptedPeer peer(head + page);
        TDeviceHttp http;
        EXPECT_EQ(http.Fetch(peer.Address()), page);
    }
    // With a length or chunks the length tells; the text is not judged.
    TScriptedPeer counted("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
    TDeviceHttp http;
    EXPECT_EQ(http.Fetch(counted.Address()), form);
}

// Exactly 32 MiB is accepted, while Failure's BodyTooLarge, one byte more, is not.
TEST(Answer, BiggestBodyIsTaken)
{
    const std::string body(32 * 1024 * 1024, 'x');
    TScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    TDeviceHttp http;
    EXPECT_EQ(http.Fetch(peer.Address()).size(), body.size());
}

// Each answer comes on its own connection, and a 302 fails Send just as it fails Fetch.
TEST(Answer, SendSucceedsAndFailsByTheSameRule)
{
    TScriptedPeer peer({
        {{"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nsaved"}, true},
        {{"HTTP/1.0 302 Found\r\nLocation: /\r\nContent-Length: 0\r\n\r\n"}, true},
    });
    TDeviceHttp http;
    EXPECT_NO_THROW(http.Send(peer.Address(), "a=1"));
    EXPECT_THROW(http.Send(peer.Address(), "a=1"), DeviceError);
}

TEST(Transport, RefusedConnectionFails)
{
    TDeviceHttp http;
    EXPECT_THROW(http.Fetch("127.0.0.1:" + std::to_string(ClosedPort())), DeviceError);
    EXPECT_THROW(http.Send("127.0.0.1:" + std::to_string(ClosedPort()), "a=1"), DeviceError);
}

TEST(Transport, UnresolvableHostFails)
{
    TDeviceHttp http;
    // Names under .invalid never resolve; the form without a port and the one with a port both
    // fail.
    EXPECT_THROW(http.Fetch("no-such-adapter.invalid"), DeviceError);
    EXPECT_THROW(http.Send("no-such-adapter.invalid:8080", "a=1"), DeviceError);
}

// A listener whose queue of connections waiting to be accepted is full:
// further connection attempts get no answer at all, like those to an
// adapter that is switched off.
class TFullListener {
public:
    // Binding port 0 lets the system choose, and getsockname reads the chosen port back into
    // Address. With a backlog of 0, up to 16 fillers connect until one gets no answer within 100
    // ms; if every one is answered, Full stays false.
    TFullListener()
    {
        Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof Address;
        ::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
        ::listen(Listener, 0);
        ::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &length);
        for (int i = 0; i < 16 && !Full; ++i)
            Full = !Fill();
    }
    // Closes every filler, answered or not, and then the listener.
    ~TFullListener()
    {
        for (int fd : Fillers)
            ::close(fd);
        ::close(Listener);
    }
    bool Full = false;
    std::string DeviceAddress() const { return "127.0.0.1:" + std::to_string(ntohs(Address.sin_port)); }

private:
    // One more connection attempt; false when it gets no answer in 100 ms.
    bool Fill()
    {
        // The descriptor is kept even if the attempt fails, so the destructor closes it. A
        // non-blocking connect that succeeds at once counts as answered; otherwise poll waits up
        // to 100 ms for the socket to become writable, and a result of 0 (a timeout) means no
        // answer.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        Fillers.push_back(fd);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0)
            return true;
        pollfd waiting{fd, POLLOUT, 0};
        return ::poll(&waiting, 1, 100) > 0;
    }

    int Listener;
    sockaddr_in Address{};
    std::vector<int> Fillers;
};

// Each time limit ends the exchange when it runs out, and not much later:
// the other limits stay at their defaults (10 s connect, 30 s silence, 120 s
// for a whole exchange), far beyond the bounds.
struct TLimitCase {
    const char* Name;
    // The peer's script; none: a listener that never takes the connection.
    std::optional<std::vector<TScriptedPeer::TConnection>> Peer;
    // A pointer to one of TDeviceHttp's duration members, so one test body can set any of them;
    // nullptr leaves every default.
    std::chrono::milliseconds TDeviceHttp::*Limit;  // the limit set, or none
    std::chrono::milliseconds Value;
    // The least and the most time the failing fetch may take.
    TTimeBounds Bounds;
};

void PrintTo(const TLimitCase& c, std::ostream* out)
{
    *out << c.Name;
}

class TimeLimit : public testing::TestWithParam<TLimitCase> {};

TEST_P(TimeLimit, EndsTheFetch)
{
    const auto& c = GetParam();
    // Either a scripted peer or a full listener stands behind the address; the listener case is
    // skipped where the system answers every attempt.
    std::optional<TFullListener> listener;
    std::optional<TScriptedPeer> peer;
    if (c.Peer)
        peer.emplace(*c.Peer);
    else if (!listener.emplace().Full)
        GTEST_SKIP() << "this system answers every connection attempt";
    TDeviceHttp http;
    // Sets only the chosen limit, through the member pointer.
    if (c.Limit)
        http.*c.Limit = c.Value;
    ExpectFailsWithin<DeviceError>(c.Bounds, [&] { http.Fetch(peer ? peer->Address() : listener->DeviceAddress()); });
}

// Each set limit is 300 ms and must end the fetch between 250 ms and 5 s. With no limit set, a
// refused answer whose body stalls must still fail within 1.8 to 10 s, well before the 30 s idle
// default.
INSTANTIATE_TEST_SUITE_P(
    Transport, TimeLimit,
    testing::Values(
        TLimitCase{"UnansweredConnect", std::nullopt, &TDeviceHttp::ConnectTimeout, 300ms, {250ms, 5s}},
        TLimitCase{"SilentPeer", KeptOpen({}), &TDeviceHttp::IdleTimeout, 300ms, {250ms, 5s}},
        TLimitCase{"PeerStallingWithinTheBody", KeptOpen({"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"}),
                   &TDeviceHttp::IdleTimeout, 300ms, {250ms, 5s}},
        // The body of a refused answer is read for at most two seconds,
        // however long the peer takes.
        TLimitCase{"RefusedAnswerWithStalledBody", KeptOpen({"HTTP/1.1 500 Error\r\nContent-Length: 100\r\n\r\nabc"}),
                   nullptr, {}, {1800ms, 10s}}),
    [](const auto& info) { return info.param.Name; });

TEST(Connection, FetchesShareOneConnection)
{
    TScriptedPeer peer(KeptOpen({Ok, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nok2"}));
    TDeviceHttp http;
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    EXPECT_EQ(http.Fetch(peer.Address()), "ok2");
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 1u);
    // One connection carried both requests. Its bytes are exactly two heads with no body, each
    // head being find("\r\n\r\n") + 4 bytes long, and the second GET starts at the midpoint.
    EXPECT_EQ(received[0].size(), 2 * received[0].find("\r\n\r\n") + 8);
    EXPECT_EQ(received[0].rfind(FetchHeadStart), received[0].size() / 2);
}

// "Connection: CLOSE" is honoured in any letter case: the second fetch opens a new connection, and
// each connection starts with its own GET.
TEST(Connection, CloseAnswerEndsTheConnection)
{
    TScriptedPeer peer({
        {{"HTTP/1.1 200 OK\r\nConnection: CLOSE\r\nContent-Length: 2\r\n\r\nok"}, false},
        {{Ok}, true},
    });
    TDeviceHttp http;
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].rfind(FetchHeadStart), 0u);
    EXPECT_EQ(received[1].rfind(FetchHeadStart), 0u);
}

TEST(Connection, FetchReconnectsWhenThePeerClosedMeanwhile)
{
    // The peer closes after each answer, so the second fetch connects again and sends an identical
    // request.
    TScriptedPeer peer({{{Ok}, true}, {{Ok}, true}});
    TDeviceHttp http;
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], received[1]);
}

// Devices end an idle connection with an answer of their own, such as a
// "408", and close it: that connection is not used again.
TEST(Connection, FetchReconnectsWhenThePeerAnsweredAndClosedMeanwhile)
{
    TScriptedPeer peer({{{Ok}, true, "HTTP/1.1 408 Request Timeout\r\n\r\n"}, {{Ok}, true}});
    TDeviceHttp http;
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    // SendLate makes the peer deliver its late 408 and close between the two fetches.
    peer.SendLate();
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].rfind(FetchHeadStart), 0u);
    // The first connection holds one head only: the second fetch was not written to it but went to
    // a new connection.
    EXPECT_EQ(received[0].size(), received[0].find("\r\n\r\n") + 4);
    EXPECT_EQ(received[1], received[0]);
}

// Send opens a connection of its own rather than using the fetch's. When an HTTP/1.0 answer to it
// carries Connection: Keep-Alive, the next fetch reuses it and sends "Connection: keep-alive"
// right after its request line; a bare HTTP/1.0 answer does not allow that reuse.
TEST(Connection, SendStartsFreshAndKeepsOnlyWhenAskedTo)
{
    TScriptedPeer peer({
        {{Ok}, false},
        {{"HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n", Ok}, false},
        {{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, false},
        {{Ok}, true},
    });
    TDeviceHttp http;
    http.Fetch(peer.Address());
    http.Send(peer.Address(), "a=1");
    http.Fetch(peer.Address());
    http.Send(peer.Address(), "a=2");
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].rfind(FetchHeadStart), 0u);
    // The first connection carries no POST.
    EXPECT_EQ(received[0].find("POST"), std::string::npos);
    EXPECT_EQ(received[1].rfind("POST ", 0), 0u);
    EXPECT_NE(received[1].find("a=1" + FetchHeadStart + "Connection: keep-alive\r\n"), std::string::npos);
    EXPECT_EQ(received[2].rfind("POST ", 0), 0u);
    // No GET follows the second POST, so a bare HTTP/1.0 answer ends that connection.
    EXPECT_EQ(received[2].find(FetchHeadStart), std::string::npos);
    EXPECT_EQ(received[3].rfind(FetchHeadStart), 0u);
}

// After a 404 the connection is dropped, so the next fetch opens a second one.
TEST(Connection, RefusedAnswerEndsTheConnection)
{
    TScriptedPeer peer({
        {{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}, false},
        {{Ok}, true},
    });
    TDeviceHttp http;
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    EXPECT_EQ(peer.Received().size(), 2u);
}

} // namespace
