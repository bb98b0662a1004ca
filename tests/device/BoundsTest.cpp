// Whatever a peer sends, an exchange ends and what is kept from it stays
// bounded: the time of one exchange, the bytes of one answer, the cookies
// of one host and the Cookie line they make.
#include "device/DeviceHttp.h"
#include "ScriptedPeer.h"
#include "TimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// The value of the Cookie line in a request head; empty when there is none.
std::string CookieLine(const std::string& request)
{
    std::size_t at = request.find("\r\nCookie: ");
    if (at == std::string::npos)
        return {};
    at += 10;
    return request.substr(at, request.find("\r\n", at) - at);
}

// A 200 answer setting cookies named prefix + 0, 1, ... with values of
// `valueSize` bytes.
std::string SettingCookies(int count, std::size_t valueSize, const std::string& prefix = "c")
{
    std::string answer = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < count; ++i)
        answer += "Set-Cookie: " + prefix + std::to_string(i) + "=" + std::string(valueSize, 'v') + "; path=/\r\n";
    return answer + "Content-Length: 0\r\n\r\n";
}

// A peer that never falls silent for long yet never finishes its answer
// meets the deadline of the whole exchange, fetch and send alike.
TEST(Bounds, TricklingPeerMeetsTheExchangeDeadline)
{
    const std::string endless = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'x');
    TScriptedPeer peer({
        {.Answers = {endless}, .Pace = 20ms},
        {.Answers = {endless}, .Pace = 20ms},
    });
    TDeviceHttp http;
    http.IdleTimeout = 10s;
    http.ExchangeTimeout = 300ms;
    // The whole 100 kB would take over half an hour at this pace.
    const TTimeBounds bounds{250ms, 5s};
    ExpectFailsWithin<DeviceError>(bounds, [&] { http.Fetch(peer.Address()); });
    ExpectFailsWithin<DeviceError>(bounds, [&] { http.Send(peer.Address(), "a=1"); });
    EXPECT_EQ(peer.Received().size(), 2u);
}

// One-byte chunks with long extensions: every byte after the head counts
// toward the body limit, not just the chunks' data.
TEST(Bounds, ChunkExtensionFloodMeetsTheBodyLimit)
{
    const std::string chunk = "1;" + std::string(16000, 'e') + "\r\nx\r\n";
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    answer.reserve(34 * 1024 * 1024);
    while (answer.size() <= 33 * 1024 * 1024)
        answer += chunk;
    answer += "0\r\n\r\n";
    TScriptedPeer peer(std::move(answer));
    TDeviceHttp http;
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
}

TEST(Bounds, HostKeepsItsNewestFiftyCookies)
{
    TScriptedPeer peer({{.Answers = {SettingCookies(60, 1), SettingCookies(2, 1, "d"), Ok}, .CloseAfter = false}});
    TDeviceHttp http;
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 1u);
    std::string expected;
    for (int i = 12; i < 60; ++i)
        expected += "c" + std::to_string(i) + "=v; ";
    expected += "d0=v; d1=v";
    EXPECT_EQ(CookieLine(received[0].substr(received[0].rfind("GET "))), expected);
}

TEST(Bounds, CookieLineStaysUnderSixteenKiB)
{
    TScriptedPeer peer({{.Answers = {SettingCookies(40, 1000), Ok}, .CloseAfter = false}});
    TDeviceHttp http;
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 1u);
    const std::string line = CookieLine(received[0].substr(received[0].rfind("GET ")));
    EXPECT_LT(std::string("Cookie: ").size() + line.size(), 16384u);
    // As many as fit, from the first set on.
    EXPECT_EQ(line.rfind("c0=", 0), 0u);
    EXPECT_NE(line.find("; c15="), std::string::npos);
}

// Two adapters behind one address, on two ports: each keeps its own
// session.
TEST(Bounds, CookiesAreKeptByHostAndPort)
{
    TScriptedPeer first({{.Answers = {"HTTP/1.1 200 OK\r\nSet-Cookie: s=first; path=/\r\nContent-Length: 0\r\n\r\n"},
                          .CloseAfter = false},
                         {.Answers = {Ok}, .CloseAfter = false}});
    TScriptedPeer second(std::vector<TScriptedPeer::TConnection>{{.Answers = {Ok}, .CloseAfter = false}});
    TDeviceHttp http;
    http.Fetch(first.Address());
    http.Fetch(second.Address());
    http.Fetch(first.Address());
    EXPECT_EQ(CookieLine(second.Received().at(0)), "");
    EXPECT_EQ(CookieLine(first.Received().at(1)), "s=first");
}

} // namespace
