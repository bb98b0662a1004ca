// What reaches the adapter: the request heads and bodies of fetch and send,
// byte for byte as a scripted peer receives them.
#include "device/DeviceHttp.h"
#include "ScriptedPeer.h"
#include "WithoutPrivilege.h"

#include <gtest/gtest.h>

#include <chrono>
#include <netdb.h>

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string SendOk = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
const std::string AcceptAndAgent = "Accept: text/html, */*\r\n"
                                   "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";

std::string Host(const TScriptedPeer& peer)
{
    return "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n";
}

std::string FetchHead(const TScriptedPeer& peer)
{
    return "GET /admin/advanced HTTP/1.1\r\n" + Host(peer) + AcceptAndAgent + "\r\n";
}

// Whether the name "localhost" resolves here (a machine without a hosts file
// has no answer for it).
bool LocalhostResolves()
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo("localhost", nullptr, &hints, &found) != 0)
        return false;
    ::freeaddrinfo(found);
    return true;
}

// One answer per connection, each connection closed after it.
std::vector<TScriptedPeer::TConnection> OnePerConnection(std::vector<std::string> answers)
{
    std::vector<TScriptedPeer::TConnection> script;
    for (auto& answer : answers)
        script.push_back({{std::move(answer)}, true});
    return script;
}

TEST(Request, FetchHeadNamesHostAndPort)
{
    TScriptedPeer peer(Ok);
    TDeviceHttp http;
    EXPECT_EQ(http.Fetch(peer.Address()), "ok");
    ASSERT_EQ(peer.Received().size(), 1u);
    EXPECT_EQ(peer.Received()[0], FetchHead(peer));
}

// Port 80 is had in a network of the test's own, where it is always free.
TEST(Request, AddressWithoutPortGoesToPort80WithTheBareHost)
{
    const auto said = InOwnNetwork([] {
        TScriptedPeer peer(OnePerConnection({Ok, Ok}), 80);
        TDeviceHttp http;
        std::string got = http.Fetch("127.0.0.1") + "|" + http.Fetch("127.0.0.1:80");
        for (const auto& request : peer.Received())
            got += "|" + request;
        return got;
    });
    if (!said)
        GTEST_SKIP() << "this system makes no user namespaces, so port 80 can't be had without taking it from others";
    const std::string head = "GET /admin/advanced HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AcceptAndAgent + "\r\n";
    EXPECT_EQ(*said, "ok|ok|" + head + "|" + head);
}

TEST(Request, PathInTheAddressStartsTheTarget)
{
    TScriptedPeer peer(Ok);
    TDeviceHttp http;
    // A trailing "/" of the address, as a browser shows it, is dropped.
    http.Fetch(peer.Address() + "/sub/");
    ASSERT_EQ(peer.Received().size(), 1u);
    EXPECT_EQ(peer.Received()[0], "GET /sub/admin/advanced HTTP/1.1\r\n" + Host(peer) + AcceptAndAgent + "\r\n");
}

TEST(Request, SendIsHttp10WithLengthAndBody)
{
    const std::string body = "46=hello+world&12=1";
    TScriptedPeer peer(SendOk);
    TDeviceHttp http;
    http.Send(peer.Address(), body);
    ASSERT_EQ(peer.Received().size(), 1u);
    EXPECT_EQ(peer.Received()[0], "POST /admin/asipura.spa HTTP/1.0\r\n"
                                  "Connection: keep-alive\r\n"
                                  "Content-Length: 19\r\n"
                                      + Host(peer) + AcceptAndAgent + "\r\n" + body);
}

TEST(Request, EmptyBodyIsStillPostedWithLengthZero)
{
    TScriptedPeer peer(SendOk);
    TDeviceHttp http;
    http.Send(peer.Address(), "");
    ASSERT_EQ(peer.Received().size(), 1u);
    EXPECT_EQ(peer.Received()[0], "POST /admin/asipura.spa HTTP/1.0\r\n"
                                  "Connection: keep-alive\r\n"
                                  "Content-Length: 0\r\n"
                                      + Host(peer) + AcceptAndAgent + "\r\n");
}

TEST(Request, LargeBodyArrivesWhole)
{
    std::string body;
    for (int i = 0; body.size() < 200000; ++i)
        body += "f" + std::to_string(i) + "=v%2F" + std::to_string(i * 7) + "&";
    TScriptedPeer peer(SendOk);
    TDeviceHttp http;
    http.Send(peer.Address(), body);
    ASSERT_EQ(peer.Received().size(), 1u);
    const std::string received = peer.Received()[0];
    const std::string head = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    EXPECT_NE(received.find(head), std::string::npos);
    EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), body);
}

TEST(Request, FetchAfterSendAsksToKeepAlive)
{
    // The send fails, yet it was made.
    TScriptedPeer peer(OnePerConnection({"HTTP/1.0 500 Error\r\nContent-Length: 0\r\n\r\n", Ok}));
    TDeviceHttp http;
    EXPECT_THROW(http.Send(peer.Address(), "a=1"), DeviceError);
    http.Fetch(peer.Address());
    ASSERT_EQ(peer.Received().size(), 2u);
    EXPECT_EQ(peer.Received()[1], "GET /admin/advanced HTTP/1.1\r\nConnection: keep-alive\r\n" + Host(peer)
                                      + AcceptAndAgent + "\r\n");
}

TEST(Request, BasicChallengeAddsEmptyCredentialsFromThenOn)
{
    TScriptedPeer peer(OnePerConnection({
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"SPA\"\r\n"
        "Set-Cookie: session=42; path=/\r\nContent-Length: 0\r\n\r\n",
        Ok,
        SendOk,
    }));
    TDeviceHttp http;
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    http.Fetch(peer.Address());
    http.Send(peer.Address(), "x=y");
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0], FetchHead(peer)) << "nothing is retried";
    EXPECT_EQ(received[1], "GET /admin/advanced HTTP/1.1\r\n" + Host(peer) + AcceptAndAgent
                               + "Authorization: Basic Og==\r\nCookie: session=42\r\n\r\n");
    EXPECT_EQ(received[2], "POST /admin/asipura.spa HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 3\r\n"
                               + Host(peer) + AcceptAndAgent
                               + "Authorization: Basic Og==\r\nCookie: session=42\r\n\r\nx=y");
}

// A device may refuse a send as soon as it has read the head and close
// without reading the body, more of it than the connection holds: the send
// fails, and what the device answered still counts.
TEST(Request, EarlyAnswerToALargeSendStillCounts)
{
    const std::string refusal = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"SPA\"\r\n"
                                "Set-Cookie: session=42; path=/\r\nContent-Length: 0\r\n\r\n";
    const std::string large(8 * 1024 * 1024, 'x');
    TScriptedPeer peer({
        {.Answers = {refusal}, .AnswerAfterHead = true},
        {.Answers = {SendOk}, .AnswerAfterHead = true},
        {.Answers = {Ok}},
    });
    TDeviceHttp http;
    EXPECT_THROW(http.Send(peer.Address(), large), DeviceError);
    EXPECT_THROW(http.Send(peer.Address(), large), DeviceError) << "an early success is no success";
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2], "GET /admin/advanced HTTP/1.1\r\nConnection: keep-alive\r\n" + Host(peer) + AcceptAndAgent
                               + "Authorization: Basic Og==\r\nCookie: session=42\r\n\r\n");
}

TEST(Request, OtherChallengesAddNoCredentials)
{
    TScriptedPeer peer(OnePerConnection({
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"SPA\", nonce=\"1\"\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 403 Forbidden\r\nWWW-Authenticate: Basic realm=\"SPA\"\r\nContent-Length: 0\r\n\r\n",
        Ok,
    }));
    TDeviceHttp http;
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    http.Fetch(peer.Address());
    ASSERT_EQ(peer.Received().size(), 3u);
    EXPECT_EQ(peer.Received()[2], FetchHead(peer));
}

// Which cookies come back: those with a value, a path that starts the
// target (letter case ignored), no "secure" and no expiry in the past.
TEST(Request, CookiesComeBackByTheirRules)
{
    TScriptedPeer peer(OnePerConnection({
        "HTTP/1.1 200 OK\r\n"
        "Set-Cookie: plain=1; path=/\r\n"
        "Set-Cookie: nopath=2\r\n"
        "Set-Cookie: novalue=; path=/\r\n"
        "Set-Cookie: secure=4; path=/; Secure\r\n"
        "Set-Cookie: otherpath=5; path=/other\r\n"
        "Set-Cookie: upper=6; Path=/ADMIN\r\n"
        "Set-Cookie: prefix=7; path=/adm\r\n"
        "Set-Cookie: past=8; path=/; expires=Thu, 01 Jan 1970 00:00:01 GMT\r\n"
        "Set-Cookie: past2=9; path=/; expires=Sunday, 06-Nov-94 08:49:37 GMT\r\n"
        "Set-Cookie: pastage=10; path=/; max-age=0\r\n"
        "Set-Cookie: future=11; path=/; expires=Fri, 31 Dec 2100 23:59:59 GMT\r\n"
        "Set-Cookie: future2=12; path=/; expires=Wed Jan  5 10:00:00 2101\r\n"
        "Set-Cookie: futureage=13; path=/; max-age=3600; expires=Thu, 01 Jan 1970 00:00:01 GMT\r\n"
        "Set-Cookie: badexpiry=14; path=/; expires=someday\r\n"
        "Set-Cookie: =15; path=/\r\n"
        "Set-Cookie: noequals; path=/\r\n"
        "Set-Cookie: far=16; path=/; expires=Fri, 31 Dec 9999 23:59:59 GMT\r\n"
        "Set-Cookie: far2=17; path=/; expires=Mon, 01 Jan 2300 00:00:00 GMT\r\n"
        "Set-Cookie: longage=18; path=/; max-age=9000000000\r\n"
        "Set-Cookie: endlessage=19; path=/; max-age=99999999999999999999999\r\n"
        "Set-Cookie: negativeage=20; path=/; max-age=-5\r\n"
        "Content-Length: 0\r\n\r\n",
        Ok,
    }));
    TDeviceHttp http;
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());
    ASSERT_EQ(peer.Received().size(), 2u);
    EXPECT_EQ(peer.Received()[1], "GET /admin/advanced HTTP/1.1\r\n" + Host(peer) + AcceptAndAgent
                                      + "Cookie: plain=1; upper=6; prefix=7; future=11; future2=12; futureage=13; "
                                        "badexpiry=14; far=16; far2=17; longage=18; endlessage=19\r\n\r\n");
}

TEST(Request, CookiesOfFailedAnswersStayAndNewerOnesReplaceThem)
{
    TScriptedPeer peer(OnePerConnection({
        "HTTP/1.1 500 Error\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2; path=/\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nSet-Cookie: a=3; path=/\r\nSet-Cookie: b=4; path=/; max-age=0\r\n"
        "Content-Length: 0\r\n\r\n",
        Ok,
    }));
    TDeviceHttp http;
    EXPECT_THROW(http.Fetch(peer.Address()), DeviceError);
    http.Fetch(peer.Address());
    http.Fetch(peer.Address());
    const auto received = peer.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_NE(received[1].find("\r\nCookie: a=1; b=2\r\n"), std::string::npos) << received[1];
    EXPECT_NE(received[2].find("\r\nCookie: a=3\r\n"), std::string::npos) << received[2];
}

TEST(Request, CookiesGoOnlyToTheHostThatSetThem)
{
    if (!LocalhostResolves())
        GTEST_SKIP() << "the name localhost does not resolve on this machine";
    TScriptedPeer peer(OnePerConnection({"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nContent-Length: 0\r\n\r\n", Ok}));
    TDeviceHttp http;
    http.Fetch(peer.Address());
    http.Fetch("localhost:" + std::to_string(peer.Port()));
    ASSERT_EQ(peer.Received().size(), 2u);
    EXPECT_EQ(peer.Received()[1], "GET /admin/advanced HTTP/1.1\r\nHost: localhost:" + std::to_string(peer.Port())
                                      + "\r\n" + AcceptAndAgent + "\r\n");
}

// No byte of an unusable address may reach the adapter, above all none that
// would split or add request lines.
TEST(Request, UnusableAddressFailsBeforeAnythingIsSent)
{
    TScriptedPeer peer(Ok);
    const std::string at = peer.Address();
    const std::string port = std::to_string(peer.Port());
    const std::vector<std::string> addresses = {
        at + "/a b",
        at + "/x HTTP/1.1\r\nX-Injected: 1\r\n",
        at + "\n",
        at + "/\t",
        at + "/\x7F",
        at + std::string("/\0", 2),
        "127.0.0.1 :" + port,
        "",
        ":" + port,
        "127.0.0.1:0",
        "127.0.0.1:65536",
        "127.0.0.1:99999999999999999999",
        "127.0.0.1:" + port + "x",
        "127.0.0.1:-" + port,
    };
    TDeviceHttp http;
    http.IdleTimeout = std::chrono::milliseconds(500);
    for (const auto& address : addresses) {
        EXPECT_THROW(http.Fetch(address), DeviceError) << address;
        EXPECT_THROW(http.Send(address, "a=1"), DeviceError) << address;
    }
    // The first request to reach the peer is the one after them.
    http.Fetch(at);
    EXPECT_EQ(peer.Received(), std::vector<std::string>{FetchHead(peer)});
}

} // namespace
